// The machine's sleep as logind announces it on the system bus (PrepareForSleep), with a delay
// lock so that the program can switch the module off before the machine goes: logind waits
// (up to its InhibitDelayMaxSec) until every delay lock is released. The bus is one descriptor
// that the front end's loop watches; nothing here blocks on it.
//
//   SleepWatch watch("Lumeroth", "...");
//   loop: when watch.Fd() is readable, for each event of watch.Take():
//         kSleeping: switch off, then watch.ReleaseLock();
//         kWoken:    watch.TakeLock(), then switch on again.
#pragma once

#include <string>
#include <vector>

#include "platform/linux/unique_fd.h"

struct sd_bus;
struct sd_bus_slot;

namespace lumeroth::linux_platform {

enum class SleepEvent { kSleeping, kWoken };

class SleepWatch {
 public:
  // Connects to the system bus ($DBUS_SYSTEM_BUS_ADDRESS, else the standard socket), listens
  // for PrepareForSleep from logind and asks for the delay lock. Without a system bus (a
  // container, a build machine) there is nothing to watch: Fd() is -1 and Problem() empty.
  SleepWatch(std::string who, std::string why);
  ~SleepWatch();
  SleepWatch(const SleepWatch&) = delete;
  SleepWatch& operator=(const SleepWatch&) = delete;

  // The bus connection to wait on for reading; -1 when there is none (or no more).
  int Fd() const;
  // Reads what has arrived and answers it; the sleep announcements in the order they came.
  // Once the bus has gone, Fd() is -1 and Problem() says why.
  std::vector<SleepEvent> Take();

  // Lets the machine sleep: the lock is closed (and a request still on its way dropped).
  void ReleaseLock();
  // Asks for the delay lock again, unless it is held or asked for already.
  void TakeLock();
  bool LockHeld() const { return lockFd_.Valid(); }

  // What went wrong with the bus or with logind and what it means, once it has, for one line
  // on standard error; empty while all is well and when there is no system bus at all.
  const std::string& Problem() const { return problem_; }

 private:
  struct Callbacks;  // sd-bus's, which see the members
  void Disconnect(std::string problem);

  std::string who_;
  std::string why_;
  sd_bus* bus_ = nullptr;
  sd_bus_slot* match_ = nullptr;
  sd_bus_slot* lockRequest_ = nullptr;
  UniqueFd lockFd_;
  std::vector<SleepEvent> events_;
  std::string problem_;
};

}  // namespace lumeroth::linux_platform
