#include "virtual_display/miswired_port.h"

#include <utility>

namespace lumeroth {

using cable::kControlRegisterOffset;
using cable::kInvertedControlBits;

MiswiredPort::MiswiredPort(PortIO& wrapped, std::vector<CableFault> faults, std::int32_t basePort)
    : wrapped_(wrapped), faults_(std::move(faults)), basePort_(basePort) {}

void MiswiredPort::DlPortWritePortUshort(std::int32_t port, std::uint16_t value) {
  const bool data = port == basePort_;
  const bool control = std::int64_t{port} == std::int64_t{basePort_} + kControlRegisterOffset;
  if (!data && !control) {
    wrapped_.DlPortWritePortUshort(port, value);
    return;
  }
  // The high byte goes to the next port up, not down this cable.
  const auto high = static_cast<std::uint16_t>(value & 0xFF00);
  auto levels = static_cast<std::uint8_t>(value & 0xFF);
  // The cable's faults act on the logical control lines.
  if (control) levels ^= kInvertedControlBits;
  levels = ApplyCableFaults(faults_, control, levels);
  if (control) levels ^= kInvertedControlBits;
  wrapped_.DlPortWritePortUshort(port, static_cast<std::uint16_t>(high | levels));
}

}  // namespace lumeroth
