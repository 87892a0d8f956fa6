// The local clock from the system's time zone, and real pauses.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>

#include "platform/clock.h"

namespace lumeroth::linux_platform {

class LinuxClock : public Clock {
 public:
  // The wall clock the local time is read from and the steady clock that spaces out the reads
  // of the zone; a test brings its own.
  using WallClock = time_t (*)();
  using SteadyClock = std::chrono::steady_clock::time_point (*)();

  // How long the zone (TZ, or /etc/localtime when TZ is not set) is taken as read: a change of
  // either shows within this time.
  static constexpr std::chrono::seconds kZoneRecheck{60};

  LinuxClock();
  LinuxClock(WallClock wall, SteadyClock steady);

  LocalTime GetLocalTime() override;
  void Sleep(std::uint32_t milliseconds) override;

  // How often the zone has been read (each read may look at the file system).
  std::uint64_t ZoneReads() const { return zoneReads_; }

 private:
  void ReadZoneWhenDue();

  WallClock wall_;
  SteadyClock steady_;
  std::uint64_t zoneReads_ = 0;
  std::chrono::steady_clock::time_point zoneReadAt_{};
};

}  // namespace lumeroth::linux_platform
