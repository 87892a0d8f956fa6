// Port layers for tests: one that records every write, one that fails every write, one that
// does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/port_io.h"

namespace lumeroth::fake {

struct PortWrite {
  std::int32_t port;
  std::uint16_t value;
  friend bool operator==(const PortWrite&, const PortWrite&) = default;
};

class RecordingPort : public PortIO {
 public:
  void DlPortWritePortUshort(std::int32_t port, std::uint16_t value) override {
    writes.push_back({port, value});
  }
  std::vector<PortWrite> writes;
};

class FailingPort : public PortIO {
 public:
  FailingPort(std::int32_t number = 2, std::string description = "No such file or directory")
      : number_(number), description_(std::move(description)) {}
  void DlPortWritePortUshort(std::int32_t port, std::uint16_t value) override;
  int attempts = 0;

 private:
  std::int32_t number_;
  std::string description_;
};

class NullPort : public PortIO {
 public:
  void DlPortWritePortUshort(std::int32_t, std::uint16_t) override {}
};

}  // namespace lumeroth::fake
