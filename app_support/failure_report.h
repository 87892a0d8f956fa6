// How the application reports a failure that reaches one of its event handlers: the same
// "Error" box as the display driver's, after which the program goes on.
#pragma once

#include <utility>

#include "platform/error_report.h"
#include "platform/failure.h"
#include "platform/message_box.h"

namespace lumeroth {

// Runs one event handler; a failure ends the handler and is reported, not passed on to the
// toolkit's message loop.
template <typename Handler>
void RunHandler(MessageBoxes& boxes, Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (const Failure& failure) {
    ShowErrorReport(boxes, failure);
  }
}

}  // namespace lumeroth
