// Port writes on Linux. The parallel port is reached through ppdev (/dev/parportN, open to
// the lp group) when one of its ports has the requested base address, else by direct port
// access (ioperm and outw, which need root or CAP_SYS_RAWIO).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/port_io.h"

namespace lumeroth::linux_platform {

// The operating-system calls the port layer makes, so tests can stand in for them. Each
// returns 0 on success or the errno value of the failure.
class PortSystem {
 public:
  virtual ~PortSystem() = default;

  // Names of the entries of a folder ("parport0", "default", ...).
  virtual int ListFolder(const std::string& path, std::vector<std::string>& names) = 0;
  virtual int ReadFile(const std::string& path, std::string& text) = 0;
  // open(path, O_RDWR | O_CLOEXEC)
  virtual int Open(const std::string& path, int& fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
  virtual int Ioperm(unsigned long from, unsigned long count, bool on) = 0;
  // One 16-bit write; only called for ports that Ioperm granted.
  virtual void Outw(std::uint16_t value, std::uint16_t port) = 0;
  // Holds the parallel port at `base` for this process, so two programs never interleave
  // their writes on it: 0 once held (held already counts), EBUSY when another process holds
  // it, with `holder` saying who ("process 1234") where that can be known. The default holds
  // nothing and always succeeds.
  virtual int LockPort(std::int64_t base, std::string& holder);
  // Who holds the port lock of `base` without taking it: "process 1234", or empty when
  // nobody does. The default knows of no holder.
  virtual std::string PortLockHolder(std::int64_t base);
  // Whether `path` exists (stat succeeds).
  virtual bool Exists(const std::string& path);
};

// The real system calls. The port locks are files in `lockFolder`
// ("lumeroth-port-0378.lock", holding the holder's process number), locked with flock, so the
// kernel drops a lock when its process ends, however it ends.
class LinuxPortSystem : public PortSystem {
 public:
  explicit LinuxPortSystem(std::string lockFolder = "/run/lock");
  ~LinuxPortSystem() override;
  LinuxPortSystem(const LinuxPortSystem&) = delete;
  LinuxPortSystem& operator=(const LinuxPortSystem&) = delete;

  int ListFolder(const std::string& path, std::vector<std::string>& names) override;
  int ReadFile(const std::string& path, std::string& text) override;
  int Open(const std::string& path, int& fd) override;
  int Close(int fd) override;
  int Ioctl(int fd, unsigned long request, void* argument) override;
  int Ioperm(unsigned long from, unsigned long count, bool on) override;
  void Outw(std::uint16_t value, std::uint16_t port) override;
  int LockPort(std::int64_t base, std::string& holder) override;
  std::string PortLockHolder(std::int64_t base) override;
  bool Exists(const std::string& path) override;

 private:
  std::string LockPath(std::int64_t base) const;

  std::string lockFolder_;
  std::vector<std::pair<std::int64_t, int>> locks_;  // base, descriptor of its lock file
};

// A parallel port the kernel's parport driver lists: its ppdev name ("parport0") and base.
struct ListedParport {
  std::string name;
  std::int64_t base = 0;
};

// Every port listed under /proc/sys/dev/parport with a readable base address; none when the
// parport driver is not loaded.
std::vector<ListedParport> ListParports(PortSystem& system);

// A port as --list-ports shows it: what the kernel says of it, and who holds it.
struct PortDescription {
  std::string name;  // "parport0"
  std::int64_t base = 0;
  std::string modes;    // "PCSPP,TRISTATE,EPP" as the driver lists them
  bool device = false;  // whether /dev/NAME exists (ppdev is loaded)
  // The drivers registered on the port ("lp", "ppdev0", ...), the one using it now first.
  std::vector<std::string> registered;
  std::string active;      // the one using it now, empty when none
  std::string lockHolder;  // "process 1234" when a Lumeroth program holds its lock
};
std::vector<PortDescription> DescribeParports(PortSystem& system);
// The listing's text: one line a port, or a line that says why there is none.
std::string PortListing(const std::vector<PortDescription>& ports);

// Whether ppdev or the kernel's port list knows a parallel port at `base`.
bool ParallelPortPresent(PortSystem& system, std::int64_t base = 0x378);

class LinuxPortIO : public PortIO {
 public:
  explicit LinuxPortIO(PortSystem& system);
  ~LinuxPortIO() override;
  LinuxPortIO(const LinuxPortIO&) = delete;
  LinuxPortIO& operator=(const LinuxPortIO&) = delete;

  // Finds a way to the port on the first write to it and keeps it once it works. While none
  // works, every write raises a Failure with the errno and its text.
  void DlPortWritePortUshort(std::int32_t port, std::uint16_t value) override;

  // Where the parallel port drivers list their ports, and where ppdev's devices are.
  static constexpr char kParportFolder[] = "/proc/sys/dev/parport";
  static constexpr char kDevicePrefix[] = "/dev/";

 private:
  struct ClaimedPort {
    std::int64_t base;
    int fd;
    std::string device;
  };
  // Why the last attempt to reach a port failed.
  struct Attempt {
    int error = 0;
    std::string detail;
  };

  bool WriteThroughPpdev(std::int64_t port, std::uint16_t value);
  bool WriteDirect(std::int64_t port, std::uint16_t value);
  bool ClaimPpdev(std::int64_t port, Attempt& attempt);
  bool GrantDirect(std::int64_t port, Attempt& attempt);

  PortSystem& system_;
  std::vector<ClaimedPort> claimed_;
  std::vector<std::int64_t> granted_;  // ports open to outw (each with the port above it)
};

}  // namespace lumeroth::linux_platform
