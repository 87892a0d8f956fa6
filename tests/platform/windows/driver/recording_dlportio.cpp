// A stand-in for the port-I/O driver's library, built as dlportio.dll for the tests (and as
// InpOut's inpoutx64.dll or inpout32.dll, which has the same entry): it
// makes no port access and records every call, one line each as the port trace writes them
// ("0x37A 0x0005"), in the file named by LUMEROTH_DLPORTIO_RECORD (or dlportio-calls.txt in
// the current folder). Each line is flushed at once, so the file is whole even if the
// program is killed.
#include <windows.h>

#include <cstdio>

namespace {

std::FILE* record = nullptr;

std::FILE* Record() {
  if (record == nullptr) {
    char path[MAX_PATH] = "";
    const DWORD length = GetEnvironmentVariableA("LUMEROTH_DLPORTIO_RECORD", path, MAX_PATH);
    record = std::fopen(length > 0 && length < MAX_PATH ? path : "dlportio-calls.txt", "ab");
  }
  return record;
}

}  // namespace

extern "C" __declspec(dllexport) void __stdcall DlPortWritePortUshort(ULONG Port, USHORT Value) {
  if (std::FILE* file = Record()) {
    std::fprintf(file, "0x%03lX 0x%04X\n", Port, static_cast<unsigned>(Value));
    std::fflush(file);
  }
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH && record != nullptr) {
    std::fclose(record);
    record = nullptr;
  }
  return TRUE;
}
