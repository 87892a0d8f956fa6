// The display driver wired for a test: a port of the test's choice at the usual base address
// 888, a message-box sink that records every box, and a clock that only records pauses.
#pragma once

#include <utility>

#include "display/noritake_vfd.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_message_boxes.h"

namespace lumeroth::test {

template <typename Port>
struct Driver {
  template <typename... PortArguments>
  explicit Driver(PortArguments&&... arguments) : port(std::forward<PortArguments>(arguments)...) {
    vfd.lPortAddress = 888;
  }

  Port port;
  fake::RecordingMessageBoxes boxes;
  fake::FakeClock clock;
  modNoritakeVFD vfd{port, boxes, clock};
};

}  // namespace lumeroth::test
