// The program's only port access: one 16-bit write to an I/O port address per call.
#pragma once

#include <cstdint>

namespace lumeroth {

class PortIO {
 public:
  virtual ~PortIO() = default;

  // Writes `value` to I/O port `port` as one 16-bit write before returning. Raises a Failure
  // carrying the platform's number and description when the write cannot be made.
  virtual void DlPortWritePortUshort(std::int32_t port, std::uint16_t value) = 0;
};

}  // namespace lumeroth
