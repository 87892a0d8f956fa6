#include "platform/linux/sleep_watch.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace lumeroth::linux_platform {
namespace {

constexpr char kLogind[] = "org.freedesktop.login1";
constexpr char kLogindPath[] = "/org/freedesktop/login1";
constexpr char kLogindManager[] = "org.freedesktop.login1.Manager";

std::string BusError(int negativeErrno) {
  return std::string("system bus: ") + std::strerror(-negativeErrno) +
         "; the module is not switched off when the machine sleeps";
}

// No socket to connect to means no system bus on this machine: nothing to say.
bool NoSystemBus(int negativeErrno) {
  return negativeErrno == -ENOENT || negativeErrno == -ECONNREFUSED;
}

}  // namespace

struct SleepWatch::Callbacks {
  static int OnPrepareForSleep(sd_bus_message* message, void* self, sd_bus_error*);
  static int OnLock(sd_bus_message* message, void* self, sd_bus_error*);
};

SleepWatch::SleepWatch(std::string who, std::string why)
    : who_(std::move(who)), why_(std::move(why)) {
  sd_bus* bus = nullptr;
  int r = sd_bus_open_system(&bus);
  if (r < 0) {
    if (!NoSystemBus(r)) problem_ = BusError(r);
    return;
  }
  bus_ = bus;
  // Only logind's own announcement counts: the bus lets no one else send from its name.
  r = sd_bus_match_signal_async(bus_, &match_, kLogind, kLogindPath, kLogindManager,
                                "PrepareForSleep", Callbacks::OnPrepareForSleep, nullptr, this);
  if (r < 0) {
    Disconnect(BusError(r));
    return;
  }
  TakeLock();
  // Sends what could be sent already, so the requests are under way before the first wait.
  Take();
}

SleepWatch::~SleepWatch() {
  ReleaseLock();
  Disconnect({});
}

int SleepWatch::Fd() const {
  return bus_ != nullptr ? sd_bus_get_fd(bus_) : -1;
}

void SleepWatch::Disconnect(std::string problem) {
  if (problem_.empty()) problem_ = std::move(problem);
  lockRequest_ = sd_bus_slot_unref(lockRequest_);
  match_ = sd_bus_slot_unref(match_);
  if (bus_ != nullptr) bus_ = sd_bus_flush_close_unref(bus_);
}

std::vector<SleepEvent> SleepWatch::Take() {
  while (bus_ != nullptr) {
    const int r = sd_bus_process(bus_, nullptr);
    if (r < 0) {
      Disconnect(BusError(r));
    } else if (!sd_bus_is_open(bus_)) {
      Disconnect(
          "the system bus closed the connection; the module is not switched off when the "
          "machine sleeps");
    } else if (r == 0) {
      break;
    }
  }
  return std::exchange(events_, {});
}

int SleepWatch::Callbacks::OnPrepareForSleep(sd_bus_message* message, void* self, sd_bus_error*) {
  auto& watch = *static_cast<SleepWatch*>(self);
  int start = 0;
  if (sd_bus_message_read(message, "b", &start) < 0) return 0;  // not the signal we know
  watch.events_.push_back(start != 0 ? SleepEvent::kSleeping : SleepEvent::kWoken);
  return 0;
}

void SleepWatch::TakeLock() {
  if (bus_ == nullptr || lockFd_.Valid() || lockRequest_ != nullptr) return;
  const int r = sd_bus_call_method_async(bus_, &lockRequest_, kLogind, kLogindPath, kLogindManager,
                                         "Inhibit", Callbacks::OnLock, this, "ssss", "sleep",
                                         who_.c_str(), why_.c_str(), "delay");
  if (r < 0) Disconnect(BusError(r));
}

int SleepWatch::Callbacks::OnLock(sd_bus_message* message, void* self, sd_bus_error*) {
  auto& watch = *static_cast<SleepWatch*>(self);
  watch.lockRequest_ = sd_bus_slot_unref(watch.lockRequest_);
  if (const sd_bus_error* error = sd_bus_message_get_error(message)) {
    // Without logind (or without the right to a lock) the sleep comes unannounced or
    // undelayed; the program runs on as it would without a bus.
    if (watch.problem_.empty()) {
      watch.problem_ = std::string("no sleep lock from logind (") +
                       (error->message != nullptr ? error->message : error->name) +
                       "): the machine may sleep before the module is switched off";
    }
    return 0;
  }
  int fd = -1;
  if (sd_bus_message_read(message, "h", &fd) < 0) return 0;
  // The message owns its descriptor; the lock lasts as long as our own copy of it.
  watch.lockFd_.Reset(fcntl(fd, F_DUPFD_CLOEXEC, 3));
  return 0;
}

void SleepWatch::ReleaseLock() {
  lockRequest_ = sd_bus_slot_unref(lockRequest_);
  lockFd_.Reset();
}

}  // namespace lumeroth::linux_platform
