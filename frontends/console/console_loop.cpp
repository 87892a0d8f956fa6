#include "frontends/console/console_loop.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

namespace lumeroth::console {
namespace {

static_assert(sizeof(termios) <= 128, "termios fits the saved buffer");

}  // namespace

ConsoleLoop::ConsoleLoop(Input input, int stopFd) : stopFd_(stopFd) {
  interactive_ = input == Input::kTerminal && isatty(STDIN_FILENO) == 1;
  inputEnded_ = !interactive_;
  if (interactive_) {
    termios current{};
    if (tcgetattr(STDIN_FILENO, &current) == 0) {
      std::memcpy(savedTermios_, &current, sizeof current);
      savedTerminal_ = true;
      termios raw = current;
      raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
      raw.c_cc[VMIN] = 0;
      raw.c_cc[VTIME] = 0;
      tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
  }
  nextTick_ = Clock::now() + interval_;
}

ConsoleLoop::~ConsoleLoop() {
  if (savedTerminal_) {
    termios saved{};
    std::memcpy(&saved, savedTermios_, sizeof saved);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  }
}

bool ConsoleLoop::Stopped() {
  if (!stopped_ && stopFd_ >= 0) {
    pollfd stop{stopFd_, POLLIN, 0};
    if (poll(&stop, 1, 0) > 0) stopped_ = true;
  }
  return stopped_;
}

void ConsoleLoop::RestartTimer(std::chrono::milliseconds interval) {
  interval_ = std::max(interval, std::chrono::milliseconds(1));
  nextTick_ = Clock::now() + interval_;
}

std::optional<int> ConsoleLoop::ReadKey(int timeoutMs) {
  if (!fed_.empty()) {
    const int code = fed_.front();
    fed_.pop_front();
    return code;
  }
  if (inputEnded_) {
    if (timeoutMs > 0) poll(nullptr, 0, timeoutMs);
    return std::nullopt;
  }
  pollfd in{STDIN_FILENO, POLLIN, 0};
  if (poll(&in, 1, timeoutMs) <= 0) return std::nullopt;
  unsigned char c = 0;
  const ssize_t n = read(STDIN_FILENO, &c, 1);
  if (n == 0) {
    inputEnded_ = true;
    return std::nullopt;
  }
  if (n < 0) return std::nullopt;
  if (c == 127) return key::kBackspace;
  if (c == '\n' || c == '\r') return key::kEnter;
  if (c != 27) return c;
  // An escape sequence arrives at once; a lone Escape key does not continue.
  unsigned char seq[2] = {};
  pollfd more{STDIN_FILENO, POLLIN, 0};
  if (poll(&more, 1, 30) <= 0 || read(STDIN_FILENO, &seq[0], 1) != 1) return key::kEscape;
  if (seq[0] != '[' || poll(&more, 1, 30) <= 0 || read(STDIN_FILENO, &seq[1], 1) != 1) {
    return key::kEscape;
  }
  switch (seq[1]) {
    case 'A':
      return key::kUp;
    case 'B':
      return key::kDown;
    case 'Z':
      return key::kBackTab;
    default:
      return std::nullopt;
  }
}

void ConsoleLoop::RunUntil(const std::function<bool()>& done,
                           const std::function<void(int)>& onKey) {
  while (!Stopped() && !done()) {
    const auto now = Clock::now();
    if (now >= nextTick_) {
      nextTick_ = now + interval_;
      // A tick that opens a box runs a nested loop in which the timer goes on; whether a
      // tick may start then is the main window's decision, not the loop's.
      if (onTick_) onTick_();
      continue;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick_ - now);
    const int timeout = static_cast<int>(std::min<std::int64_t>(wait.count() + 1, 100));
    if (const auto k = ReadKey(timeout)) onKey(*k);
  }
}

}  // namespace lumeroth::console
