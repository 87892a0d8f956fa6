/*
 * Finds out whether a display server answers by connecting to it as a client would and closing the
 * connection at once. ProbeDisplay lets a platform chosen by hand narrow the search, then tries
 * Wayland, then X, and returns at the first success. Both connection helpers return an empty
 * string for success and a reason otherwise, and the reasons are joined into the single line
 * handed back when nothing answers.
 */
#include "frontends/qt/display_probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QFileInfo>
#include <QLibraryInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace lumeroth::qt {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Connects to the compositor's socket; empty on success, else the reason.
std::string ConnectWayland(const std::string& display) {
  // A plain name is looked up in the runtime folder: wayland-0 with /run/user/1000 gives
  // /run/user/1000/wayland-0. The name must not be empty, because front() reads its first
  // character.
  const std::string path =
      display.front() == '/' ? display : Variable("XDG_RUNTIME_DIR") + "/" + display;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path exactly as long as the array is refused too: the copy below needs one more byte for the
  // terminating zero.
  if (path.size() >= sizeof address.sun_path) return "its socket's name is too long";
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::strerror(errno);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's own type
  const int connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // Saved before close(), which may overwrite errno.
  const int error = errno;
  close(fd);
  return connected == 0 ? std::string() : std::string(std::strerror(error));
}

bool QtHasWayland() {
  const QString folder = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/";
  return QFileInfo::exists(folder + "libqwayland-generic.so") ||
         QFileInfo::exists(folder + "libqwayland-egl.so");
}

// Opens and closes an X connection (the server's access control included); empty on success.
std::string ConnectX() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  // A failed connection still comes back as an object, not null, and has to be released like a
  // good one.
  const int error = xcb_connection_has_error(connection);
  xcb_disconnect(connection);
  switch (error) {
    case 0:
      return {};
    case XCB_CONN_CLOSED_PARSE_ERR:
      return "it is not a display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
      return "it has no such screen";
    default:
      return "no X server answers there, or it refused the connection";
  }
}

}  // namespace

DisplayProbe ProbeDisplay() {
  const std::string chosen = Variable("QT_QPA_PLATFORM");
  const auto wants = [&](std::string_view platform) {
    // A prefix is enough, so wayland-egl counts as wayland.
    return chosen.empty() || chosen.rfind(platform, 0) == 0;
  };
  // A platform chosen by hand that needs no display server (offscreen, vnc, ...).
  if (!chosen.empty() && !wants("xcb") && !wants("wayland")) return {true, "", ""};

  std::string why;
  const std::string wayland = Variable("WAYLAND_DISPLAY");
  if (!wayland.empty() && wants("wayland")) {
    const std::string problem = ConnectWayland(wayland);
    // A compositor that answers is no use without the plugin; the search then goes on to X.
    if (problem.empty() && QtHasWayland()) return {true, "wayland", ""};
    why = problem.empty() ? "Qt has no Wayland platform plugin for WAYLAND_DISPLAY=" + wayland
                          : "cannot connect to WAYLAND_DISPLAY=" + wayland + ": " + problem;
  }
  const std::string x = Variable("DISPLAY");
  if (!x.empty() && wants("xcb")) {
    const std::string problem = ConnectX();
    if (problem.empty()) return {true, "xcb", ""};
    why = (why.empty() ? "" : why + ", and ") + "cannot connect to DISPLAY=" + x + ": " + problem;
  }
  if (why.empty()) why = "no desktop display (DISPLAY and WAYLAND_DISPLAY are unset)";
  return {false, "", why};
}

}  // namespace lumeroth::qt
