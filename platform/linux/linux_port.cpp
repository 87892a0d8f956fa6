// How the control register's inverted lines are treated on the way through ppdev:
// PPWCONTROL hands its byte to parport_write_control, and for PC-style ports (parport_pc)
// that stores bits 0..3 in the control register exactly as given (__parport_pc_frob_control
// masks and outb's the value; there is no XOR). The hardware inversion of STROBE, AUTOFD and
// SELECT is left to the caller, just as with direct access, and the link has already applied
// it. So the byte the link writes goes to PPWCONTROL unchanged and the wire carries what a
// direct outw would. (libieee1284 is the layer that speaks in line levels; ppdev is not.)
//
// What ppdev cannot carry: its registers are 8 bits wide, and PPWCONTROL changes only bits
// 0..3 (bit 5 would turn the data lines around). A write outside that is refused with EINVAL
// rather than sent half.
#include "platform/linux/linux_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/failure.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define LUMEROTH_HAS_PORT_IO 1
#else
#define LUMEROTH_HAS_PORT_IO 0
#endif

namespace lumeroth::linux_platform {
namespace {

constexpr std::int64_t kDataOffset = 0;
constexpr std::int64_t kControlOffset = 2;
constexpr std::uint16_t kLowByte = 0x00FF;
constexpr std::uint16_t kControlLines = 0x000F;  // what PPWCONTROL writes
constexpr unsigned long kWordPorts = 2;          // a 16-bit write touches port and port + 1
constexpr std::int64_t kLastPort = 0xFFFF;

std::string Hex(std::int64_t value, int digits) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%s0x%0*llX", value < 0 ? "-" : "", digits,
                static_cast<unsigned long long>(value < 0 ? -value : value));
  return text.data();
}

std::string ErrorText(int error) {
  return std::strerror(error);
}

// The base address in a base-addr file: "888\t1912\n" (base, then the ECP registers).
bool ParseBase(const std::string& text, std::int64_t& base) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  while (first != last && (*first == ' ' || *first == '\t')) ++first;
  const auto [end, error] = std::from_chars(first, last, base);
  return error == std::errc() && end != first;
}

bool IsParportName(const std::string& name) {
  constexpr std::string_view kPrefix = "parport";
  if (name.size() <= kPrefix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0) {
    return false;
  }
  for (std::size_t i = kPrefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

}  // namespace

// ---- the real calls -------------------------------------------------------------------

int PortSystem::LockPort(std::int64_t, std::string&) {
  return 0;
}

std::string PortSystem::PortLockHolder(std::int64_t) {
  return {};
}

bool PortSystem::Exists(const std::string&) {
  return false;
}

LinuxPortSystem::LinuxPortSystem(std::string lockFolder) : lockFolder_(std::move(lockFolder)) {}

LinuxPortSystem::~LinuxPortSystem() {
  for (const auto& [base, fd] : locks_) ::close(fd);
}

std::string LinuxPortSystem::LockPath(std::int64_t base) const {
  char name[48];
  std::snprintf(name, sizeof name, "/lumeroth-port-%04llx.lock",
                static_cast<unsigned long long>(base));
  return lockFolder_ + name;
}

namespace {

// The holder a lock file names: "process 1234", or "another program" when it names none.
std::string LockFileHolder(int fd) {
  std::array<char, 32> text{};
  const ssize_t got = ::pread(fd, text.data(), text.size() - 1, 0);
  long pid = 0;
  const char* end = text.data() + std::max<ssize_t>(got, 0);
  const auto parsed = std::from_chars(text.data(), end, pid);
  return parsed.ec == std::errc() && pid > 0 ? "process " + std::to_string(pid)
                                             : std::string("another program");
}

}  // namespace

std::string LinuxPortSystem::PortLockHolder(std::int64_t base) {
  for (const auto& [held, fd] : locks_) {
    if (held == base) return "process " + std::to_string(::getpid());
  }
  const int fd = ::open(LockPath(base).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  // A shared lock is refused only while a holder has it exclusively; it is let go at once.
  std::string holder;
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) holder = LockFileHolder(fd);
  }
  ::close(fd);
  return holder;
}

bool LinuxPortSystem::Exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

int LinuxPortSystem::LockPort(std::int64_t base, std::string& holder) {
  for (const auto& [held, fd] : locks_) {
    if (held == base) return 0;
  }
  const std::string path = LockPath(base);
  // Shared by every user of the machine: readable and writable by all, never followed
  // through a link someone planted.
  bool created = true;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  }
  // No lock folder to use: nothing to coordinate with, as the kernel's own claim still holds.
  if (fd < 0) return 0;
  if (created) ::fchmod(fd, 0666);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) holder = LockFileHolder(fd);
    ::close(fd);
    return error == EWOULDBLOCK ? EBUSY : 0;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
  locks_.emplace_back(base, fd);
  return 0;
}

int LinuxPortSystem::ListFolder(const std::string& path, std::vector<std::string>& names) {
  // The error_code forms throughout: a failing readdir must become a failed write, not an
  // exception the display driver does not trap.
  std::error_code error;
  for (std::filesystem::directory_iterator entry(path, error), end; !error && entry != end;
       entry.increment(error)) {
    names.push_back(entry->path().filename().string());
  }
  return error ? error.value() : 0;
}

int LinuxPortSystem::ReadFile(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  std::array<char, 256> buffer{};
  int error = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (got == 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  return error;
}

int LinuxPortSystem::Open(const std::string& path, int& fd) {
  fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  return fd < 0 ? errno : 0;
}

int LinuxPortSystem::Close(int fd) {
  return ::close(fd) < 0 ? errno : 0;
}

int LinuxPortSystem::Ioctl(int fd, unsigned long request, void* argument) {
  return ::ioctl(fd, request, argument) < 0 ? errno : 0;
}

int LinuxPortSystem::Ioperm(unsigned long from, unsigned long count, bool on) {
#if LUMEROTH_HAS_PORT_IO
  return ::ioperm(from, count, on ? 1 : 0) < 0 ? errno : 0;
#else
  (void)from;
  (void)count;
  (void)on;
  return ENOSYS;
#endif
}

void LinuxPortSystem::Outw(std::uint16_t value, std::uint16_t port) {
#if LUMEROTH_HAS_PORT_IO
  ::outw(value, port);
#else
  (void)value;
  (void)port;
#endif
}

// ---- the port layer -------------------------------------------------------------------

LinuxPortIO::LinuxPortIO(PortSystem& system) : system_(system) {}

LinuxPortIO::~LinuxPortIO() {
  for (const ClaimedPort& claimed : claimed_) {
    system_.Ioctl(claimed.fd, PPRELEASE, nullptr);
    system_.Close(claimed.fd);
  }
}

void LinuxPortIO::DlPortWritePortUshort(std::int32_t port, std::uint16_t value) {
  if (WriteThroughPpdev(port, value) || WriteDirect(port, value)) return;

  // Parallel ports sit on four-port boundaries: the data and control registers of one
  // port share its lock.
  if (port >= 0 && port <= kLastPort) {
    std::string holder;
    if (const int error = system_.LockPort(port & ~3, holder); error != 0) {
      throw Failure(error,
                    ErrorText(error) + " (port " + Hex(port, 3) + " is in use by " + holder + ")");
    }
  }

  Attempt ppdev;
  if (ClaimPpdev(port, ppdev)) {
    WriteThroughPpdev(port, value);
    return;
  }
  Attempt direct;
  if (GrantDirect(port, direct)) {
    WriteDirect(port, value);
    return;
  }
  // A ppdev device that has the address but refused us (usually: not in the lp group) says
  // more than the direct access that was never going to work without root.
  const Attempt& reported = ppdev.error != 0 ? ppdev : direct;
  std::string description = ErrorText(reported.error) + " (port " + Hex(port, 3) + ": ";
  if (ppdev.error != 0) {
    description += ppdev.detail + "; direct port access: " + ErrorText(direct.error) + ")";
  } else {
    description += "no /dev/parport device has this address, and " + direct.detail + ")";
  }
  throw Failure(reported.error, description);
}

bool LinuxPortIO::WriteThroughPpdev(std::int64_t port, std::uint16_t value) {
  for (const ClaimedPort& claimed : claimed_) {
    const bool data = port == claimed.base + kDataOffset;
    const bool control = port == claimed.base + kControlOffset;
    if (!data && !control) continue;

    const std::uint16_t carried = control ? kControlLines : kLowByte;
    if ((value & ~carried) != 0) {
      throw Failure(EINVAL, ErrorText(EINVAL) + " (" + claimed.device + " cannot write " +
                                Hex(value, 4) + " to port " + Hex(port, 3) + ": only " +
                                (control ? "the four control lines" : "8 bits") + " go through)");
    }
    auto byte = static_cast<unsigned char>(value & kLowByte);
    const int error = system_.Ioctl(claimed.fd, control ? PPWCONTROL : PPWDATA, &byte);
    if (error != 0) {
      throw Failure(error, ErrorText(error) + " (writing port " + Hex(port, 3) + " through " +
                               claimed.device + ")");
    }
    return true;
  }
  return false;
}

bool LinuxPortIO::WriteDirect(std::int64_t port, std::uint16_t value) {
  for (std::int64_t granted : granted_) {
    if (granted == port) {
      system_.Outw(value, static_cast<std::uint16_t>(port));
      return true;
    }
  }
  return false;
}

std::vector<ListedParport> ListParports(PortSystem& system) {
  std::vector<ListedParport> listed;
  std::vector<std::string> names;
  if (system.ListFolder(LinuxPortIO::kParportFolder, names) != 0) return listed;
  for (const std::string& name : names) {
    if (!IsParportName(name)) continue;
    std::string text;
    std::int64_t base = 0;
    if (system.ReadFile(std::string(LinuxPortIO::kParportFolder) + "/" + name + "/base-addr",
                        text) != 0 ||
        !ParseBase(text, base)) {
      continue;
    }
    listed.push_back({name, base});
  }
  return listed;
}

namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

std::vector<PortDescription> DescribeParports(PortSystem& system) {
  std::vector<PortDescription> described;
  for (const auto& [name, base] : ListParports(system)) {
    PortDescription port;
    port.name = name;
    port.base = base;
    const std::string folder = std::string(LinuxPortIO::kParportFolder) + "/" + name;
    std::string text;
    if (system.ReadFile(folder + "/modes", text) == 0) port.modes = Trimmed(text);
    port.device = system.Exists(LinuxPortIO::kDevicePrefix + name);
    text.clear();
    if (system.ReadFile(folder + "/devices/active", text) == 0 && Trimmed(text) != "none") {
      port.active = Trimmed(text);
    }
    std::vector<std::string> devices;
    if (system.ListFolder(folder + "/devices", devices) == 0) {
      std::sort(devices.begin(), devices.end());
      for (const std::string& device : devices) {
        if (device != "active") port.registered.push_back(device);
      }
    }
    port.lockHolder = system.PortLockHolder(base);
    described.push_back(std::move(port));
  }
  std::sort(described.begin(), described.end(),
            [](const PortDescription& a, const PortDescription& b) { return a.name < b.name; });
  return described;
}

std::string PortListing(const std::vector<PortDescription>& ports) {
  if (ports.empty()) {
    return "The kernel knows no parallel port: its driver is not loaded, or the machine has "
           "none.\n"
           "Load it with: sudo modprobe parport_pc ppdev\n";
  }
  std::string text;
  for (const PortDescription& port : ports) {
    text += (port.device ? std::string(LinuxPortIO::kDevicePrefix) + port.name
                         : port.name + " (no /dev/" + port.name + ": sudo modprobe ppdev)");
    text += "  " + Hex(port.base, 3);
    text += "  modes " + (port.modes.empty() ? std::string("unknown") : port.modes);
    std::string held;
    for (const std::string& device : port.registered) {
      if (!held.empty()) held += ", ";
      held += device;
      if (device.starts_with("ppdev")) held += " (a program through /dev/" + port.name + ")";
      if (device == port.active) held += " using it now";
    }
    if (!port.lockHolder.empty()) {
      if (!held.empty()) held += ", ";
      held += "Lumeroth (" + port.lockHolder + ")";
    }
    text += held.empty() ? "  free" : "  held by " + held;
    text += "\n";
  }
  return text;
}

bool ParallelPortPresent(PortSystem& system, std::int64_t base) {
  for (const auto& listed : ListParports(system)) {
    if (listed.base == base) return true;
  }
  // The kernel's I/O list names a parport driver's range as "0378-037a : parport0".
  char range[16];
  std::snprintf(range, sizeof range, "%04llx-", static_cast<unsigned long long>(base));
  std::string ioports;
  if (system.ReadFile("/proc/ioports", ioports) != 0) return false;
  for (std::size_t at = ioports.find(range); at != std::string::npos;
       at = ioports.find(range, at + 1)) {
    const std::size_t end = ioports.find('\n', at);
    const std::string line = ioports.substr(at, end == std::string::npos ? end : end - at);
    if (line.find(": parport") != std::string::npos) return true;
  }
  return false;
}

bool LinuxPortIO::ClaimPpdev(std::int64_t port, Attempt& attempt) {
  for (const auto& [name, base] : ListParports(system_)) {
    if (port != base + kDataOffset && port != base + kControlOffset) continue;

    const std::string device = kDevicePrefix + name;
    int fd = -1;
    if (int error = system_.Open(device, fd); error != 0) {
      attempt = {error, "cannot open " + device};
      continue;
    }
    // Exclusive: no other program's device may share the port while we hold it, and a
    // claim someone else holds fails at once instead of waiting.
    if (int error = system_.Ioctl(fd, PPEXCL, nullptr); error != 0) {
      attempt = {error, "cannot have " + device + " to itself"};
      system_.Close(fd);
      continue;
    }
    if (int error = system_.Ioctl(fd, PPCLAIM, nullptr); error != 0) {
      attempt = {error, "cannot claim " + device};
      system_.Close(fd);
      continue;
    }
    claimed_.push_back({base, fd, device});
    return true;
  }
  return false;
}

bool LinuxPortIO::GrantDirect(std::int64_t port, Attempt& attempt) {
  // Outside 0..0xFFFF ioperm refuses with EINVAL itself; a negative port must not wrap into
  // a valid one on the way there.
  const unsigned long from =
      port < 0 ? static_cast<unsigned long>(kLastPort) + 1 : static_cast<unsigned long>(port);
  if (int error = system_.Ioperm(from, kWordPorts, true); error != 0) {
    attempt = {error, "direct port access was refused"};
    return false;
  }
  granted_.push_back(port);
  return true;
}

}  // namespace lumeroth::linux_platform
