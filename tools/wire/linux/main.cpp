// lumeroth-wire on Linux: the module through ppdev or direct port access, keys from the
// terminal one at a time, and HUP, INT, TERM and QUIT caught so the module is switched off.

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/linux_port.h"
#include "tools/wire/wire_tool.h"

namespace {

// Holds the number of the last caught signal; 0 means none, since no signal is numbered 0.
std::atomic<int> gSignal{0};

class LinuxWireSystem : public lumeroth::wire::WireSystem {
 public:
  // Restores the terminal only if the raw settings took effect; otherwise saved_ may never have
  // been filled in.
  ~LinuxWireSystem() override {
    if (raw_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }

  // The returned pointer is borrowed: port_ keeps ownership, and another call replaces the port.
  // The message is set on success as well as on failure.
  lumeroth::PortIO* ModulePort(std::int32_t address, std::string& message) override {
    port_ = std::make_unique<lumeroth::linux_platform::LinuxPortIO>(system_, address);
    const lumeroth::linux_platform::LinuxPortIO::Reached reached = port_->Reach();
    message = reached.message;
    return reached.ok ? port_.get() : nullptr;
  }
  bool ModulePresent(std::int32_t address) override {
    return lumeroth::linux_platform::ParallelPortPresent(system_, address);
  }

  void BeginWaiting() override {
    console_ = isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &saved_) == 0;
    if (console_) {
      termios raw = saved_;
      // ISIG stays set, so Ctrl-C still arrives as SIGINT while single keys come through without
      // Enter.
      raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      raw_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    struct sigaction action {};
    action.sa_handler = [](int signal) { gSignal = signal; };
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
    // With SIGPIPE ignored, writing to a closed pipe returns an error instead of killing the
    // process before the module is switched off.
    std::signal(SIGPIPE, SIG_IGN);
  }
  bool Console() const override { return console_; }
  bool KeyWithin(int milliseconds) override {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // A timeout and a poll cut short by a signal both return false, so the caller can look at
    // Interrupted() next.
    if (poll(&input, 1, milliseconds) <= 0) return false;
    char key = 0;
    return read(STDIN_FILENO, &key, 1) == 1;
  }
  bool Interrupted() const override { return gSignal != 0; }

 private:
  // Declared before port_, so it is destroyed after the port built on it.
  lumeroth::linux_platform::LinuxPortSystem system_;
  std::unique_ptr<lumeroth::linux_platform::LinuxPortIO> port_;
  bool console_ = false;
  bool raw_ = false;
  termios saved_{};
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  LinuxWireSystem system;
  return lumeroth::wire::RunWireTool(args, system, LUMEROTH_VERSION_TEXT);
}
