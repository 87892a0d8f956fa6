// The whole program on the fake toolkit: the application wired to fakes of every seam but the
// port, the clock and the counters, which the caller brings (real ones, in a benchmark). A
// caller that owns those three lists them as a base before this one, so they exist first.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "shell/application.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/fake_toolkit.h"

namespace lumeroth::fake {

struct FakeProgram {
  // `otherBoxes`, when given, takes the boxes in place of the recording fake.
  FakeProgram(PortIO& port, Clock& clock, PerfData& perf, std::string fontFolder,
              std::int32_t maximumInterval = 0x7FFFFFFF, MessageBoxes* otherBoxes = nullptr)
      : timer(nullptr, maximumInterval),
        environment(std::move(fontFolder), {1, 0, 0}),
        app{{port, otherBoxes != nullptr ? *otherBoxes : boxes, clock, perf, timer, notifyIcon,
             popupMenu, dialogs, iconHandles, instance, environment, shellOpen, window}} {}

  RecordingMessageBoxes boxes;
  FakeTimer timer;
  RecordingNotifyIcon notifyIcon;
  FakePopupMenu popupMenu;
  FakeDialogToolkit dialogs;
  FakeIconHandles iconHandles;
  FakeInstanceCheck instance;
  FakeEnvironment environment;
  RecordingShellOpen shellOpen;
  FakeMainWindow window;
  Application app;
};

}  // namespace lumeroth::fake
