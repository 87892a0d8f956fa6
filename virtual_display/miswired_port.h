// A miswired cable in front of a port: every write to the data or control register reaches
// the layer it wraps with the levels a cable with these faults would put on the module's
// pins. Put in front of the virtual display, it shows what a module on such a cable shows.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cable_fault.h"
#include "platform/port_io.h"

namespace lumeroth {

class MiswiredPort : public PortIO {
 public:
  // `basePort` is the data register; the control register is basePort + 2. Writes to any
  // other port pass unchanged.
  MiswiredPort(PortIO& wrapped, std::vector<CableFault> faults, std::int32_t basePort = 888);

  void DlPortWritePortUshort(std::int32_t port, std::uint16_t value) override;
  void LookAgain() override { wrapped_.LookAgain(); }

  const std::vector<CableFault>& Faults() const { return faults_; }

 private:
  PortIO& wrapped_;
  std::vector<CableFault> faults_;
  std::int32_t basePort_;
};

}  // namespace lumeroth
