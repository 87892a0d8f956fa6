// The terminal front end's message loop: one thread, key presses from standard input and the
// refresh timer's deadline, dispatched one at a time. Modal boxes and the popup menu run a
// nested loop, so ticks go on while they are open, as they do in a windowed front end.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace lumeroth::console {

// Keys as the loop reports them: printable characters and control codes as their code;
// the special keys below.
namespace key {
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kUp = 0x101;
inline constexpr int kDown = 0x102;
inline constexpr int kBackTab = 0x103;
}  // namespace key

class ConsoleLoop {
 public:
  using Clock = std::chrono::steady_clock;

  enum class Input { kTerminal, kFedOnly };

  // With kTerminal, keys come from standard input, which is put into single-key mode while
  // the loop lives when it is a terminal. With kFedOnly only Feed() supplies keys.
  // `stopFd`, when not -1, ends every loop once it is readable (a termination signal).
  explicit ConsoleLoop(Input input = Input::kTerminal, int stopFd = -1);
  ~ConsoleLoop();
  ConsoleLoop(const ConsoleLoop&) = delete;
  ConsoleLoop& operator=(const ConsoleLoop&) = delete;

  bool Interactive() const { return interactive_; }
  // Standard input has ended (or never was a terminal): nothing can be answered any more.
  bool InputEnded() const { return inputEnded_ && fed_.empty(); }

  // Keys to dispatch before anything typed, as if typed (scripted runs, tests).
  void Feed(int code) { fed_.push_back(code); }

  // The periodic tick: `onTick` runs every `interval` from the last (re)start.
  void SetTick(std::function<void()> onTick) { onTick_ = std::move(onTick); }
  void RestartTimer(std::chrono::milliseconds interval);

  // Dispatches ticks, and keys to `onKey`, until `done` says so (checked after every event), or
  // until Stop().
  void RunUntil(const std::function<bool()>& done, const std::function<void(int)>& onKey);

  // Asks every loop to end (the main window was destroyed, or the user interrupted).
  void Stop() { stopped_ = true; }
  bool Stopped();

 private:
  std::optional<int> ReadKey(int timeoutMs);

  std::deque<int> fed_;
  bool interactive_ = false;
  bool inputEnded_ = false;
  bool stopped_ = false;
  int stopFd_ = -1;
  bool savedTerminal_ = false;
  std::function<void()> onTick_;
  std::chrono::milliseconds interval_{1000};
  Clock::time_point nextTick_;
  unsigned char savedTermios_[128] = {};
};

}  // namespace lumeroth::console
