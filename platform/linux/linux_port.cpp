// How the control register's inverted lines are treated on the way through ppdev:
// PPWCONTROL hands its byte to parport_write_control, and for PC-style ports (parport_pc)
// that stores bits 0..3 in the control register exactly as given (__parport_pc_frob_control
// masks and outb's the value; there is no XOR). So the byte the link writes (its logical value
// XOR 5) goes to PPWCONTROL unchanged, and the port then inverts STROBE, AUTOFD and SELECT IN
// (bits 0, 1 and 3) on the way to the connector exactly as with a direct outw: the wire
// carries what it always did. (libieee1284 is the layer that speaks in line levels; ppdev is
// not.)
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
// The registers direct access opens: data to control, and the port above the control register
// that a 16-bit write to it touches too.
constexpr unsigned long kPortRegisters = 4;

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

std::string PortSystem::DeviceUser(const std::string&) {
  return {};
}

void PortSystem::UnlockPort(std::int64_t) {}

LinuxPortSystem::LinuxPortSystem(std::string lockFolder) : lockFolder_(std::move(lockFolder)) {}

LinuxPortSystem::~LinuxPortSystem() = default;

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
  const UniqueFd fd(::open(LockPath(base).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.Valid()) return {};
  // A shared lock is refused only while a holder has it exclusively; it is let go at once.
  std::string holder;
  if (::flock(fd.Get(), LOCK_SH | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) holder = LockFileHolder(fd.Get());
  }
  return holder;
}

void LinuxPortSystem::UnlockPort(std::int64_t base) {
  for (auto lock = locks_.begin(); lock != locks_.end(); ++lock) {
    if (lock->first == base) {
      locks_.erase(lock);
      return;
    }
  }
}

std::string LinuxPortSystem::DeviceUser(const std::string& device) {
  // Only the processes whose descriptors we may read can be seen: our own user's, or all as
  // root.
  std::error_code error;
  for (std::filesystem::directory_iterator process("/proc", error), end; !error && process != end;
       process.increment(error)) {
    const std::string pid = process->path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code fdError;
    for (std::filesystem::directory_iterator fd(process->path() / "fd", fdError), fdEnd;
         !fdError && fd != fdEnd; fd.increment(fdError)) {
      std::error_code linkError;
      if (std::filesystem::read_symlink(fd->path(), linkError) == device && !linkError) {
        return "process " + pid;
      }
    }
  }
  return {};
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
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.Valid() && errno == EEXIST) {
    created = false;
    fd.Reset(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid() && errno == EACCES) {
      fd.Reset(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    }
  }
  // No lock folder to use: nothing to coordinate with, as the kernel's own claim still holds.
  if (!fd.Valid()) return 0;
  if (created) ::fchmod(fd.Get(), 0666);
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) holder = LockFileHolder(fd.Get());
    return error == EWOULDBLOCK ? EBUSY : 0;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd.Get(), 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd.Get(), pid.data(), pid.size(), 0);
  }
  locks_.emplace_back(base, std::move(fd));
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
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) return errno;
  std::array<char, 256> buffer{};
  int error = 0;
  for (;;) {
    const ssize_t got = ::read(fd.Get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (got == 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return error;
}

int LinuxPortSystem::ReadIoports(std::string& text) {
  return ioports_("/proc/ioports", text) ? 0 : EIO;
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
  return IoportsNameParport(system, base);
}

bool IoportsNameParport(PortSystem& system, std::int64_t base) {
  // The kernel's I/O list names a parport driver's range as "0378-037a : parport0".
  char range[16];
  std::snprintf(range, sizeof range, "%04llx-", static_cast<unsigned long long>(base));
  std::string ioports;
  if (system.ReadIoports(ioports) != 0) return false;
  for (std::size_t at = ioports.find(range); at != std::string::npos;
       at = ioports.find(range, at + 1)) {
    const std::size_t end = ioports.find('\n', at);
    const std::string line = ioports.substr(at, end == std::string::npos ? end : end - at);
    if (line.find(": parport") != std::string::npos) return true;
  }
  return false;
}

// ---- the port layer -------------------------------------------------------------------

namespace {

// ppdev names the device it registers on parportN "ppdevN".
std::string PpdevName(const std::string& parport) {
  return "ppdev" + parport.substr(std::string_view("parport").size());
}

std::string ReadTrimmed(PortSystem& system, const std::string& path) {
  std::string text;
  if (system.ReadFile(path, text) != 0) return {};
  return Trimmed(text);
}

}  // namespace

LinuxPortIO::LinuxPortIO(PortSystem& system, std::int64_t base) : system_(system), base_(base) {}

LinuxPortIO::~LinuxPortIO() {
  if (way_ == Way::kPpdev) {
    system_.Ioctl(fd_, PPRELEASE, nullptr);
    system_.Close(fd_);
  }
}

LinuxPortIO::Reached LinuxPortIO::Reach() {
  if (way_ != Way::kNone) return {true, notice_};
  mayLook_ = false;
  Attempt attempt;
  if (Try(attempt)) return {true, notice_};
  system_.UnlockPort(base_);
  // Made once here: each write that fails until the next look hands this one back.
  failed_ = Failure(attempt.error, ErrorText(attempt.error) + " (the port at " + Hex(base_, 3) +
                                       ": " + attempt.detail + ")");
  return {false, attempt.advice};
}

bool LinuxPortIO::Try(Attempt& attempt) {
  const std::string where = "the port at " + Hex(base_, 3);
  std::string holder;
  if (const int error = system_.LockPort(base_, holder); error != 0) {
    attempt = {error, "in use by " + holder,
               where + " is in use by " + holder +
                   " (another Lumeroth program): end it, or name another port with --address"};
    return false;
  }
  for (const auto& [name, base] : ListParports(system_)) {
    if (base == base_) return ClaimPpdev(name, attempt);
  }
  // A parport driver has the range without listing it: never write behind its back.
  if (IoportsNameParport(system_, base_)) {
    attempt = {EBUSY, "the kernel's parallel-port driver holds it",
               "the kernel's parallel-port driver holds " + where +
                   " and lists no device for it; load ppdev: sudo modprobe ppdev"};
    return false;
  }
  if (const int error = system_.Ioperm(static_cast<unsigned long>(base_), kPortRegisters, true);
      error != 0) {
    attempt = {error, "no /dev/parport device has this address, and direct port access was refused",
               "the kernel knows no parallel port at " + Hex(base_, 3) +
                   ", and direct port access was refused (" + ErrorText(error) +
                   "; it needs root). Load the port's driver (sudo modprobe parport_pc ppdev) to "
                   "reach it through /dev/parport, or check the address with --list-ports"};
    return false;
  }
  way_ = Way::kDirect;
  return true;
}

bool LinuxPortIO::ClaimPpdev(const std::string& name, Attempt& attempt) {
  const std::string device = kDevicePrefix + name;
  const std::string folder = std::string(kParportFolder) + "/" + name;
  const std::string where = "the port at " + Hex(base_, 3);
  int fd = -1;
  if (const int error = system_.Open(device, fd); error != 0) {
    if (error == ENOENT) {
      attempt = {error, "no " + device,
                 "the kernel lists " + where + " as " + name + ", but there is no " + device +
                     " to reach it through; load ppdev: sudo modprobe ppdev"};
    } else if (error == EACCES || error == EPERM) {
      attempt = {error, "cannot open " + device,
                 "cannot open " + device + " (" + where +
                     "): permission denied. Join group lp (sudo adduser $USER lp), then log "
                     "in again"};
    } else {
      attempt = {error, "cannot open " + device,
                 "cannot open " + device + " (" + where + "): " + ErrorText(error)};
    }
    return false;
  }
  // Whoever uses the port now would keep our claim waiting: name them instead.
  if (const std::string active = ReadTrimmed(system_, folder + "/devices/active");
      !active.empty() && active != "none") {
    std::string who = "the kernel's " + active + " driver";
    if (active.starts_with("ppdev")) {
      const std::string user = system_.DeviceUser(device);
      who = "another program" + (user.empty() ? "" : " (" + user + ")") + " through " + device;
    }
    system_.Close(fd);
    attempt = {EBUSY, "in use by " + who, where + " (" + device + ") is in use by " + who};
    return false;
  }
  // Exclusive while no other driver is registered on the port; with one (lp, which CUPS
  // loads) the kernel refuses that with ENXIO, and the port is shared instead, claimed for the
  // whole run.
  bool shared = false;
  int error = system_.Ioctl(fd, PPEXCL, nullptr);
  if (error == 0) error = system_.Ioctl(fd, PPCLAIM, nullptr);
  if (error == ENXIO) {
    system_.Close(fd);
    fd = -1;
    shared = true;
    error = system_.Open(device, fd);
    if (error == 0) error = system_.Ioctl(fd, PPCLAIM, nullptr);
  }
  if (error != 0) {
    if (fd >= 0) system_.Close(fd);
    attempt = {error, "cannot claim " + device,
               "cannot claim " + device + " (" + where + "): " + ErrorText(error)};
    return false;
  }
  if (shared) {
    std::vector<std::string> registered;
    std::string drivers;
    if (system_.ListFolder(folder + "/devices", registered) == 0) {
      std::sort(registered.begin(), registered.end());
      for (const std::string& driver : registered) {
        if (driver == "active" || driver == PpdevName(name)) continue;
        drivers += (drivers.empty() ? "" : ", ") + driver;
      }
    }
    notice_ = where + " (" + device + ") is shared with " +
              (drivers.empty() ? std::string("another driver") : drivers) +
              ": Lumeroth keeps it claimed while it runs, and what is printed through it waits "
              "until Lumeroth ends";
  }
  way_ = Way::kPpdev;
  fd_ = fd;
  device_ = device;
  return true;
}

const Failure* LinuxPortIO::TryWrite(std::int32_t port, std::uint16_t value) {
  if (way_ == Way::kNone && (!mayLook_ || !Reach().ok)) return &failed_;
  DlPortWritePortUshort(port, value);
  return nullptr;
}

void LinuxPortIO::DlPortWritePortUshort(std::int32_t port, std::uint16_t value) {
  if (way_ == Way::kNone && (!mayLook_ || !Reach().ok)) throw failed_;
  if (port != base_ + kDataOffset && port != base_ + kControlOffset) {
    throw Failure(EINVAL, ErrorText(EINVAL) + " (port " + Hex(port, 3) +
                              " is not a register of the parallel port at " + Hex(base_, 3) + ")");
  }
  if (way_ == Way::kDirect) {
    system_.Outw(value, static_cast<std::uint16_t>(port));
  } else {
    WriteThroughPpdev(port, value);
  }
}

void LinuxPortIO::WriteThroughPpdev(std::int64_t port, std::uint16_t value) {
  const bool control = port == base_ + kControlOffset;
  const std::uint16_t carried = control ? kControlLines : kLowByte;
  if ((value & ~carried) != 0) {
    throw Failure(EINVAL, ErrorText(EINVAL) + " (" + device_ + " cannot write " + Hex(value, 4) +
                              " to port " + Hex(port, 3) + ": only " +
                              (control ? "the four control lines" : "8 bits") + " go through)");
  }
  auto byte = static_cast<unsigned char>(value & kLowByte);
  const int error = system_.Ioctl(fd_, control ? PPWCONTROL : PPWDATA, &byte);
  if (error != 0) {
    throw Failure(
        error, ErrorText(error) + " (writing port " + Hex(port, 3) + " through " + device_ + ")");
  }
}

}  // namespace lumeroth::linux_platform
