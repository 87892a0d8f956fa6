// lumeroth-wire on Windows: the module through dlportio.dll, keys from the console, and its
// Ctrl-C, Ctrl-Break, close, log-off and shutdown caught so the module is switched off.

#include <conio.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/dlportio.h"
#include "tools/wire/wire_tool.h"

namespace {

std::atomic<int> gEvent{0};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  gEvent = static_cast<int>(event) + 1;
  return TRUE;
}

class WindowsWireSystem : public lumeroth::wire::WireSystem {
 public:
  // The driver is looked up at the first write; a failure then ends the tool with its text.
  lumeroth::PortIO* ModulePort(std::int32_t, std::string&) override {
    if (!port_) port_ = std::make_unique<lumeroth::windows_platform::DlPortIO>();
    return port_.get();
  }
  // Windows keeps no list of ports: the driver is the way in unless asked otherwise.
  bool ModulePresent(std::int32_t) override { return true; }

  void BeginWaiting() override {
    console_ = _isatty(_fileno(stdin)) != 0;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  }
  bool Console() const override { return console_; }
  bool KeyWithin(int milliseconds) override {
    for (int waited = 0; waited < milliseconds; waited += 10) {
      if (_kbhit() != 0) {
        _getch();
        return true;
      }
      Sleep(10);
    }
    return false;
  }
  bool Interrupted() const override { return gEvent != 0; }

 private:
  std::unique_ptr<lumeroth::windows_platform::DlPortIO> port_;
  bool console_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  WindowsWireSystem system;
  return lumeroth::wire::RunWireTool(args, system, LUMEROTH_VERSION_TEXT);
}
