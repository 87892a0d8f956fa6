// lumeroth-wire, apart from the system it runs on: the command line, the self-test and the
// line walk with their waits, and the replay. The system's main brings the port to the module
// and the keyboard.
//
//   lumeroth-wire test [--port auto|virtual|hardware] [--address ADDR] [--trace FILE]
//                      [--miswire FAULT]... [--hold SECONDS] [--png-dir DIR]
//   lumeroth-wire lines [--port ...] [--address ADDR] [--trace FILE] [--hold SECONDS]
//   lumeroth-wire replay TRACE [--png-dir DIR] [--to virtual|hardware] [--address ADDR]
//                      [--miswire FAULT]... [--past-broken-lines]
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/port_io.h"

namespace lumeroth::wire {

class WireSystem {
 public:
  virtual ~WireSystem() = default;

  // The module on the parallel port at `address`, reached now; asked for only when the module
  // is to be written. Nothing when it cannot be reached, with `message` saying why and what
  // to do; reached, `message` may hold something to say once (a shared port).
  virtual PortIO* ModulePort(std::int32_t address, std::string& message) = 0;
  // Whether the system knows a parallel port at `address` (for --port auto).
  virtual bool ModulePresent(std::int32_t address) = 0;

  // From here on keys are read one at a time (on a terminal) and the termination signals are
  // caught, so the test can switch the module off; called once, before the first wait.
  virtual void BeginWaiting() = 0;
  // Whether standard input is a terminal that gives keys.
  virtual bool Console() const = 0;
  // True when a key came within `milliseconds`.
  virtual bool KeyWithin(int milliseconds) = 0;
  // Whether a termination signal (or the console's Ctrl-C, close, log-off) came.
  virtual bool Interrupted() const = 0;
};

// Runs the command line (without the program's name) and returns the exit status: 0 done, 1
// a port, file or picture failed, the test was interrupted (after switching the module off)
// or the replay stopped at a broken line, 2 a bad command line.
int RunWireTool(const std::vector<std::string_view>& args, WireSystem& system,
                std::string_view version);

}  // namespace lumeroth::wire
