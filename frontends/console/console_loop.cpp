#include "frontends/console/console_loop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace lumeroth::console {

bool ConsoleLoop::Stopped() const {
  // The stop descriptor is looked at in every wait, so a request is seen before the loop
  // sleeps again; no call to the kernel here.
  return stopped_ || ended_;
}

void ConsoleLoop::RestartTimer(std::chrono::milliseconds interval) {
  interval_ = std::max(interval, std::chrono::milliseconds(1));
  nextTick_ = Clock::now() + interval_;
}

void ConsoleLoop::RunUntil(const std::function<bool()>& done,
                           const std::function<void(int)>& onKey) {
  while (!Stopped() && !done()) {
    if (!fed_.empty()) {
      const int code = fed_.front();
      fed_.pop_front();
      onKey(code);
      continue;
    }
    if (source_ != nullptr) {
      if (const std::optional<int> code = source_->NextKey()) {
        onKey(*code);
        continue;
      }
    }
    auto now = Clock::now();
    // However far behind the ticks are (a refresh shorter than a tick takes), the signals,
    // keys and terminal events are looked at between two ticks, so the program can always
    // be closed: an overdue tick waits for one poll that does not sleep.
    if (now >= nextTick_ && lookedSinceTick_) {
      // The next deadline in the future on the same grid: late ticks are not made up.
      const auto late = (now - nextTick_) / interval_;
      nextTick_ += interval_ * (late + 1);
      ++ticksRun_;
      lookedSinceTick_ = false;
      // A tick that opens a box runs a nested loop in which the timer goes on; whether a
      // tick may start then is the main window's decision, not the loop's.
      if (onTick_) onTick_();
      continue;
    }
    auto deadline = nextTick_;  // in the past when a tick is overdue: the poll does not sleep
    if (redrawDue_ && redraw_) {
      const auto allowed = lastRedraw_ + redrawSpacing_;
      if (now >= allowed) {
        redrawDue_ = false;
        lastRedraw_ = now;
        redraw_();
        continue;
      }
      deadline = std::min(deadline, allowed);
    }
    Wait(deadline);
  }
}

void ConsoleLoop::Wait(Clock::time_point deadline) {
  pollfd fds[4];
  nfds_t count = 0;
  const int inputFd = Interactive() ? source_->InputFd() : -1;
  const int eventFd = source_ != nullptr ? source_->EventFd() : -1;
  for (const int fd : {stopFd_, inputFd, eventFd, watchFd_}) {
    if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
  }
  // To the nanosecond (poll's milliseconds would overshoot a 1 ms period into the next one).
  const auto wait = std::max(deadline - Clock::now(), Clock::duration::zero());
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
  const timespec timeout{static_cast<time_t>(seconds.count()),
                         static_cast<long>((wait - seconds) / std::chrono::nanoseconds(1))};
  const int ready = ppoll(fds, count, &timeout, nullptr);
  ++wakeups_;
  lookedSinceTick_ = true;
  if (ready <= 0) return;  // the deadline, or a signal (EINTR): the loop looks again
  bool interrupted = false;
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == stopFd_) {
      stopped_ = interrupted = true;
    } else if (fds[i].fd == eventFd) {
      source_->HandleEvents();
      RequestRedraw();
    } else if (fds[i].fd == watchFd_) {
      if (!onWatchReady_()) watchFd_ = -1;
      RequestRedraw();
    } else if (fds[i].fd == inputFd) {
      bool ended = false;
      source_->ReadInput(ended);
      if (ended) ended_ = interrupted = true;
    }
  }
  if (interrupted && !interruptReported_ && interrupted_) {
    interruptReported_ = true;
    interrupted_();
  }
}

}  // namespace lumeroth::console
