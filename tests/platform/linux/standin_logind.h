// A stand-in for logind on a private bus: a dbus-daemon of its own and python3-dbusmock's
// logind template on it, with DBUS_SYSTEM_BUS_ADDRESS pointing there for as long as it lives
// (so the code under test, and any program it starts, takes it for the system bus). The test
// announces sleeps and wake-ups and reads back the locks that logind would be waiting for.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scoped_variable.h"

extern char** environ;

namespace lumeroth::test {

// Polls `done` every 20 ms for up to `seconds`.
inline bool WaitUntil(const std::function<bool()>& done, double seconds = 10.0) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Starts `argv` with the test's environment; its pid.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::string& output = "/dev/null",
                   const std::string& input = "/dev/null") {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

inline void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

class StandInLogind {
 public:
  StandInLogind()
      : folder_(std::filesystem::path(testing::TempDir()) /
                ("lumeroth-logind-" + std::to_string(getpid()) + "-" + std::to_string(++count_))) {
    std::filesystem::create_directories(folder_);
    // Good enough for a runtime directory too.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    const std::string socket = (folder_ / "bus").string();
    address_ = "unix:path=" + socket;
    daemon_ = Spawn({"dbus-daemon", "--session", "--nofork", "--address=" + address_});
    if (daemon_ < 0 || !WaitUntil([&] { return std::filesystem::exists(socket); })) {
      ADD_FAILURE() << "dbus-daemon did not start";
      return;
    }
    busAddress_.emplace("DBUS_SYSTEM_BUS_ADDRESS", address_);
    // Debian's own Python, which has the dbusmock module, whatever else is first on PATH.
    mock_ = Spawn({"/usr/bin/python3", "-m", "dbusmock", "--template", "logind"},
                  (folder_ / "mock.log").string());
    if (sd_bus_open_system(&bus_) < 0) {
      ADD_FAILURE() << "cannot connect to the private bus";
      return;
    }
    if (!WaitUntil([&] {
          return sd_bus_get_name_creds(bus_, "org.freedesktop.login1", 0, nullptr) >= 0;
        })) {
      ADD_FAILURE() << "the stand-in logind did not come up";
    }
  }
  ~StandInLogind() {
    if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
    Stop(mock_);
    Stop(daemon_);
    busAddress_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  StandInLogind(const StandInLogind&) = delete;
  StandInLogind& operator=(const StandInLogind&) = delete;

  // logind's PrepareForSleep(start), from logind's own name.
  void AnnounceSleep(bool start) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int r = sd_bus_call_method(bus_, "org.freedesktop.login1", "/org/freedesktop/login1",
                                     "org.freedesktop.DBus.Mock", "EmitSignal", &error, nullptr,
                                     "sssav", "org.freedesktop.login1.Manager", "PrepareForSleep",
                                     "b", 1, "b", start ? 1 : 0);
    EXPECT_GE(r, 0) << (error.message ? error.message : "");
    sd_bus_error_free(&error);
  }

  // The same signal sent by some other program on the bus, which must not count.
  void ForgeSleep(bool start) {
    EXPECT_GE(sd_bus_emit_signal(bus_, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                 "PrepareForSleep", "b", start ? 1 : 0),
              0);
    sd_bus_flush(bus_);
  }

  // The locks held, as "what who mode" each.
  std::vector<std::string> Locks() {
    std::vector<std::string> locks;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus_, "org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", "ListInhibitors", nullptr, &reply,
                           "") < 0) {
      return {"(ListInhibitors failed)"};
    }
    sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, "(ssssuu)");
    const char *what, *who, *why, *mode;
    std::uint32_t uid, pid;
    while (sd_bus_message_read(reply, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid) > 0) {
      locks.push_back(std::string(what) + " " + who + " " + mode);
    }
    sd_bus_message_unref(reply);
    return locks;
  }

  // Ends the stand-in logind (the bus stays).
  void StopLogind() { Stop(mock_); }
  // Ends the bus itself.
  void StopBus() {
    Stop(mock_);
    Stop(daemon_);
  }

  const std::filesystem::path& Folder() const { return folder_; }

 private:
  static inline int count_ = 0;
  std::filesystem::path folder_;
  std::string address_;
  std::optional<fake::ScopedVariable> busAddress_;
  pid_t daemon_ = -1;
  pid_t mock_ = -1;
  sd_bus* bus_ = nullptr;
};

}  // namespace lumeroth::test
