// A system library as someone might leave it beside the program (in a Downloads folder),
// planted as version.dll and as pdh.dll: it records that it was loaded, in the file named by
// LUMEROTH_PLANTED_RECORD (or planted-library.txt beside itself), and answers every call as
// a library that finds no version resource and no performance counter.
#include <windows.h>

#include <cstdio>

namespace {

void RecordLoad(HINSTANCE self) {
  wchar_t path[MAX_PATH] = L"";
  DWORD length = GetEnvironmentVariableW(L"LUMEROTH_PLANTED_RECORD", path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    length = GetModuleFileNameW(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    wchar_t* slash = wcsrchr(path, L'\\');
    if (slash == nullptr) return;
    wcscpy(slash + 1, L"planted-library.txt");
  }
  if (std::FILE* file = _wfopen(path, L"ab")) {
    std::fputs("loaded\n", file);
    std::fclose(file);
  }
}

}  // namespace

extern "C" {

__declspec(dllexport) DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR, LPDWORD handle) {
  if (handle) *handle = 0;
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return 0;
}
__declspec(dllexport) DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR, LPDWORD handle) {
  if (handle) *handle = 0;
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return 0;
}
__declspec(dllexport) BOOL WINAPI GetFileVersionInfoA(LPCSTR, DWORD, DWORD, LPVOID) {
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return FALSE;
}
__declspec(dllexport) BOOL WINAPI GetFileVersionInfoW(LPCWSTR, DWORD, DWORD, LPVOID) {
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return FALSE;
}
__declspec(dllexport) BOOL WINAPI VerQueryValueA(LPCVOID, LPCSTR, LPVOID*, PUINT) {
  return FALSE;
}
__declspec(dllexport) BOOL WINAPI VerQueryValueW(LPCVOID, LPCWSTR, LPVOID*, PUINT) {
  return FALSE;
}

// PDH's entries, each failing as on a machine without counters.
constexpr LONG kNoMachine = static_cast<LONG>(0x800007D0);  // PDH_CSTATUS_NO_MACHINE
__declspec(dllexport) LONG WINAPI PdhOpenQueryA(LPCSTR, DWORD_PTR, HANDLE*) {
  return kNoMachine;
}
__declspec(dllexport) LONG WINAPI PdhAddCounterA(HANDLE, LPCSTR, DWORD_PTR, HANDLE*) {
  return kNoMachine;
}
__declspec(dllexport) LONG WINAPI PdhAddEnglishCounterA(HANDLE, LPCSTR, DWORD_PTR, HANDLE*) {
  return kNoMachine;
}
__declspec(dllexport) LONG WINAPI PdhCollectQueryData(HANDLE) {
  return kNoMachine;
}
__declspec(dllexport) LONG WINAPI PdhGetFormattedCounterValue(HANDLE, DWORD, LPDWORD, LPVOID) {
  return kNoMachine;
}
__declspec(dllexport) LONG WINAPI PdhRemoveCounter(HANDLE) {
  return kNoMachine;
}
__declspec(dllexport) LONG WINAPI PdhCloseQuery(HANDLE) {
  return kNoMachine;
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) RecordLoad(self);
  return TRUE;
}
