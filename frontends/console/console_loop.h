// The terminal front end's message loop: one thread, waiting in one poll for whichever comes
// first of a key, a termination signal, a terminal event (resize, suspend) or the refresh
// timer's deadline, and dispatching them one at a time. Modal boxes and the popup menu run a
// nested loop, so ticks go on while they are open, as they do in a windowed front end.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace lumeroth::console {

// Keys as the loop reports them: printable characters and control codes as their code;
// the special keys below. Keys that mean nothing here (function keys, keys with Alt or Ctrl
// on arrows) are not reported at all.
namespace key {
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kUp = 0x101;
inline constexpr int kDown = 0x102;
inline constexpr int kBackTab = 0x103;
}  // namespace key

// Where keys and terminal events come from: the terminal (ncurses) or nothing (tests and
// runs without a terminal, fed keys only).
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Descriptors to wait on; -1 for none.
  virtual int InputFd() const = 0;
  virtual int EventFd() const = 0;
  // Input is readable: takes in what has arrived. Sets `ended` when the terminal has gone
  // (end of input, hang-up).
  virtual void ReadInput(bool& ended) = 0;
  // The next whole key taken in, without waiting.
  virtual std::optional<int> NextKey() = 0;
  // The event descriptor is readable: handle what it says (resize, suspend and resume).
  virtual void HandleEvents() = 0;
};

class ConsoleLoop {
 public:
  using Clock = std::chrono::steady_clock;

  // `stopFd`, when not -1, ends every loop once it is readable (a termination signal).
  explicit ConsoleLoop(int stopFd = -1) : stopFd_(stopFd) {}
  ConsoleLoop(const ConsoleLoop&) = delete;
  ConsoleLoop& operator=(const ConsoleLoop&) = delete;

  // Keys and terminal events from `source` (nullptr: fed keys only).
  void Attach(KeySource* source) { source_ = source; }
  // Keys can still arrive: from the terminal or the fed queue.
  bool Interactive() const { return source_ != nullptr && source_->InputFd() >= 0 && !ended_; }
  bool InputEnded() const { return !Interactive() && fed_.empty(); }
  // The terminal went away (end of input, hang-up): the program closes.
  bool TerminalGone() const { return ended_; }

  // One more descriptor to wait on (the machine's sleep announcements): `onReady` runs when it
  // is readable, and returns false to stop watching it. -1: none.
  void Watch(int fd, std::function<bool()> onReady) {
    watchFd_ = fd;
    onWatchReady_ = std::move(onReady);
  }

  // Keys to dispatch before anything typed, as if typed (scripted runs, tests).
  void Feed(int code) { fed_.push_back(code); }

  // The periodic tick: `onTick` runs at every multiple of `interval` after the last
  // (re)start, on a monotonic clock. A tick that comes late does not move the later ones; a
  // stall longer than a period skips the missed ticks rather than running them in a burst.
  void SetTick(std::function<void()> onTick) { onTick_ = std::move(onTick); }
  void RestartTimer(std::chrono::milliseconds interval);

  // Drawing: RequestRedraw() asks for `redraw` to run, at most once every `spacing`, so a
  // fast timer never spends its time on the terminal.
  void SetRedraw(std::function<void()> redraw, std::chrono::milliseconds spacing) {
    redraw_ = std::move(redraw);
    redrawSpacing_ = spacing;
  }
  void RequestRedraw() { redrawDue_ = true; }

  // Dispatches ticks, and keys to `onKey`, until `done` says so (checked after every event),
  // or until Stop().
  void RunUntil(const std::function<bool()>& done, const std::function<void(int)>& onKey);

  // Asks every loop to end (the main window was destroyed, or the user interrupted).
  void Stop() { stopped_ = true; }
  // Runs once, when a termination signal or the terminal's end has stopped the loop: the
  // program asks for its close there, so a step a box interrupted knows not to go on.
  void OnInterrupted(std::function<void()> interrupted) { interrupted_ = std::move(interrupted); }
  bool Stopped() const;

  // How often the loop has woken from its wait, and how many ticks it ran: for measuring.
  std::uint64_t Wakeups() const { return wakeups_; }
  std::uint64_t TicksRun() const { return ticksRun_; }

 private:
  // Waits until `deadline` or an event, and takes in what arrived.
  void Wait(Clock::time_point deadline);

  KeySource* source_ = nullptr;
  std::deque<int> fed_;
  bool ended_ = false;
  bool stopped_ = false;
  bool lookedSinceTick_ = true;  // the descriptors were polled since the last tick began
  int stopFd_ = -1;
  int watchFd_ = -1;
  std::function<bool()> onWatchReady_;
  std::function<void()> onTick_;
  std::function<void()> interrupted_;
  bool interruptReported_ = false;
  std::chrono::milliseconds interval_{1000};
  Clock::time_point nextTick_ = Clock::now() + interval_;
  std::function<void()> redraw_;
  std::chrono::milliseconds redrawSpacing_{0};
  bool redrawDue_ = false;
  Clock::time_point lastRedraw_{};
  std::uint64_t wakeups_ = 0;
  std::uint64_t ticksRun_ = 0;
};

}  // namespace lumeroth::console
