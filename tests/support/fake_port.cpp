/*
 * Counts each attempted write, then throws a Failure with the set number and text.
 */
#include "tests/support/fake_port.h"

#include "platform/failure.h"

namespace lumeroth::fake {

void FailingPort::DlPortWritePortUshort(std::int32_t, std::uint16_t) {
  ++attempts;
  throw Failure(number_, description_);
}

}  // namespace lumeroth::fake
