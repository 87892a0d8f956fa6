// The local clock from the system's time zone, and real pauses.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"

namespace lumeroth::linux_platform {

class LinuxClock : public Clock {
 public:
  // The wall clock the local time is read from and the steady clock that spaces out the reads
  // of the zone; a test brings its own.
  using WallClock = time_t (*)();
  using SteadyClock = std::chrono::steady_clock::time_point (*)();

  // How long the system's zone (/etc/localtime, when TZ is not set) is taken as read: a change
  // of it shows within this time. A change of TZ shows at once.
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
  std::optional<std::string> tz_;  // TZ as it was at the last read, nullopt when not set
};

}  // namespace lumeroth::linux_platform
