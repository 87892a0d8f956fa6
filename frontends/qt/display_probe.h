// Whether the desktop the environment names can be reached, asked before Qt is started: Qt
// ends the process (abort) when its platform cannot connect, where the program should run in
// the terminal instead.
#pragma once

#include <string>

namespace lumeroth::qt {

struct DisplayProbe {
  bool reachable = false;
  // The platform plugin that reached it ("xcb", "wayland"), for QT_QPA_PLATFORM; empty when
  // the platform was chosen by hand (QT_QPA_PLATFORM=offscreen, say) and not probed.
  std::string platform;
  std::string why;  // when not reachable: one line saying why
};

// Probes WAYLAND_DISPLAY (its socket, and whether Qt has its plugin), then DISPLAY (an X
// connection), as the environment sets them.
DisplayProbe ProbeDisplay();

}  // namespace lumeroth::qt
