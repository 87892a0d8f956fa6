// Port writes on Linux. A port the kernel's parport driver lists is reached through ppdev
// (/dev/parportN, open to the lp group), shared with a kernel driver such as lp when one is
// registered on it, and never around it; only a port no driver lists is reached by direct
// port access (ioperm and outw, which need root or CAP_SYS_RAWIO).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/linux/proc_perf_data.h"
#include "platform/linux/unique_fd.h"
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
  // The kernel's I/O list, /proc/ioports, which a port that cannot be reached reads once a
  // frame (EIO when it cannot be read).
  virtual int ReadIoports(std::string& text) { return ReadFile("/proc/ioports", text); }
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
  // A process that has `device` open, as "process 1234", or empty when none can be seen.
  virtual std::string DeviceUser(const std::string& device);
  // Lets go of the lock LockPort took (a port that could not be reached is not kept from
  // others). The default holds none.
  virtual void UnlockPort(std::int64_t base);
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
  int ReadIoports(std::string& text) override;
  int Open(const std::string& path, int& fd) override;
  int Close(int fd) override;
  int Ioctl(int fd, unsigned long request, void* argument) override;
  int Ioperm(unsigned long from, unsigned long count, bool on) override;
  void Outw(std::uint16_t value, std::uint16_t port) override;
  int LockPort(std::int64_t base, std::string& holder) override;
  std::string PortLockHolder(std::int64_t base) override;
  bool Exists(const std::string& path) override;
  std::string DeviceUser(const std::string& device) override;
  void UnlockPort(std::int64_t base) override;

 private:
  std::string LockPath(std::int64_t base) const;

  std::string lockFolder_;
  std::vector<std::pair<std::int64_t, UniqueFd>> locks_;  // base, its lock file
  // /proc/ioports, kept open and read from its start, so a look costs no path walk and no open
  // and close.
  FileReader ioports_ = KeptOpenReader();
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
// Whether the kernel's I/O list gives the range at `base` to a parport driver (one that may
// list no /proc/sys/dev/parport entry for it).
bool IoportsNameParport(PortSystem& system, std::int64_t base);

class LinuxPortIO : public PortIO {
 public:
  // The port whose data register is at `base` (its control register at base + 2).
  explicit LinuxPortIO(PortSystem& system, std::int64_t base = 0x378);
  ~LinuxPortIO() override;
  LinuxPortIO(const LinuxPortIO&) = delete;
  LinuxPortIO& operator=(const LinuxPortIO&) = delete;

  // What reaching the port found.
  struct Reached {
    bool ok = false;
    // Once reached: what to say once, or empty ("the port at 0x378 (/dev/parport0) is shared
    // with lp, ..."). Not reached: the cause and what to do about it, for the user.
    std::string message;
  };
  // Reaches the port now (the program's own lock, then ppdev or direct access) rather than at
  // the first write, so a start-up can say at once what is wrong. Once reached it is held for
  // the whole run.
  Reached Reach();

  // Writes through the way the port was reached. Before that, the first write after
  // LookAgain() (and the very first) tries to reach it; until the next LookAgain() every write
  // fails at once with what that attempt found, as a Failure with the errno and its text.
  void DlPortWritePortUshort(std::int32_t port, std::uint16_t value) override;
  void LookAgain() override { mayLook_ = true; }
  const Failure* TryWrite(std::int32_t port, std::uint16_t value) override;

  // Where the parallel port drivers list their ports, and where ppdev's devices are.
  static constexpr char kParportFolder[] = "/proc/sys/dev/parport";
  static constexpr char kDevicePrefix[] = "/dev/";

 private:
  enum class Way { kNone, kPpdev, kDirect };
  struct Attempt {
    int error = 0;
    std::string detail;  // for the per-write failure: "cannot open /dev/parport0"
    std::string advice;  // for the start-up: the cause and the remedy
  };

  bool Try(Attempt& attempt);
  bool ClaimPpdev(const std::string& name, Attempt& attempt);
  void WriteThroughPpdev(std::int64_t port, std::uint16_t value);

  PortSystem& system_;
  std::int64_t base_;
  Way way_ = Way::kNone;
  int fd_ = -1;
  std::string device_;  // "/dev/parport0" once claimed
  std::string notice_;  // what Reach() says once it succeeded
  bool mayLook_ = true;
  Failure failed_{0, ""};  // what the last attempt found, given again until LookAgain()
};

}  // namespace lumeroth::linux_platform
