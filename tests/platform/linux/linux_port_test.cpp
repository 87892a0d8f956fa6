/*
 * Drives the parallel-port writer through a scripted system interface, so each test can set up
 * devices, permissions, locks and rival drivers without hardware. FakeSystem answers from its maps
 * and logs claims, writes, releases and closes in order; tests compare that log with the expected
 * one. A listed base address leads to its ppdev device, and direct port access is left for
 * addresses no driver lists. A failed look is remembered until LookAgain, so tests change the fake
 * and then call it. The LinuxPortReal tests use the real system class on scratch folders and
 * out-of-range ports.
 */
#include "platform/linux/linux_port.h"

#include <gtest/gtest.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "display/noritake_vfd.h"
#include "platform/failure.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_message_boxes.h"

namespace lumeroth::linux_platform {
namespace {

// A machine with whatever parallel ports, device permissions and privileges a test gives it.
class FakeSystem : public PortSystem {
 public:
  // One logged step. For "outw" the fd field carries the port number instead of a descriptor, and
  // value is the whole 16-bit word. For claim, release and close, value is 0.
  struct Call {
    std::string what;  // "data", "control", "outw", "claim", "release", "close"
    int fd;
    unsigned value;
    friend bool operator==(const Call&, const Call&) = default;
  };

  // Adds one port as three linked entries: its name in the folder, its base-addr text and its
  // device node. An openError of 0 makes the node usable, and any other errno is what Open
  // returns. Exists looks only for the key in openErrors, so a test that wants no node at all must
  // erase that entry.
  void AddParport(const std::string& name, const std::string& baseAddr, int openError = 0,
                  int claimError = 0) {
    folder.push_back(name);
    files[std::string(LinuxPortIO::kParportFolder) + "/" + name + "/base-addr"] = baseAddr;
    openErrors["/dev/" + name] = openError;
    claimErrors["/dev/" + name] = claimError;
  }

  int ListFolder(const std::string& path, std::vector<std::string>& names) override {
    // Entries in subfolders win over the parport folder, which lets a test list the devices below
    // one port. On an error names is left as it was.
    if (auto found = subfolders.find(path); found != subfolders.end()) {
      names = found->second;
      return 0;
    }
    if (path != LinuxPortIO::kParportFolder || !parportLoaded) return ENOENT;
    names = folder;
    return 0;
  }
  int ReadFile(const std::string& path, std::string& text) override {
    auto found = files.find(path);
    if (found == files.end()) return ENOENT;
    text = found->second;
    return 0;
  }
  int Open(const std::string& path, int& fd) override {
    // Failed attempts count too, since the tests measure how often the port is looked for.
    // Descriptors start at 3 and are not reused, and a failed open takes none, so the expected
    // logs can name them exactly.
    ++opens;
    auto found = openErrors.find(path);
    if (found == openErrors.end()) return ENOENT;
    if (found->second != 0) return found->second;
    fd = nextFd++;
    devices[fd] = path;
    return 0;
  }
  int Close(int fd) override {
    calls.push_back({"close", fd, 0});
    return 0;
  }
  int Ioctl(int fd, unsigned long request, void* argument) override {
    // Asking for exclusive use succeeds here, as it does in ppdev: the flag matters only when the
    // claim registers the device, so a refusal shows up at PPCLAIM. The request is not logged,
    // which is why the expected logs do not list it.
    if (request == PPEXCL) {
      exclusive.push_back(fd);
      return 0;
    }
    if (request == PPCLAIM) {
      // The kernel grants no exclusive registration beside another driver.
      if (otherDriver && std::find(exclusive.begin(), exclusive.end(), fd) != exclusive.end()) {
        return ENXIO;
      }
      // Only a granted claim is logged, so a "claim" entry in the log means the port was really
      // obtained.
      const int error = claimErrors[devices[fd]];
      if (error == 0) calls.push_back({"claim", fd, 0});
      return error;
    }
    if (request == PPRELEASE) {
      calls.push_back({"release", fd, 0});
      return 0;
    }
    // This stands after the claim and release branches, so a test can break the register writes
    // alone while the port can still be claimed and released.
    if (writeError != 0) return writeError;
    const auto byte = *static_cast<unsigned char*>(argument);
    if (request == PPWDATA) {
      calls.push_back({"data", fd, byte});
      return 0;
    }
    if (request == PPWCONTROL) {
      calls.push_back({"control", fd, byte});
      return 0;
    }
    return ENOTTY;
  }
  // The four ports from the base must be asked for in one call. The range check follows the 65536
  // ports of the x86 I/O space: from 0xFFFC the block ends exactly at 0x10000 and is granted, from
  // 0xFFFD it is EINVAL.
  int Ioperm(unsigned long from, unsigned long count, bool on) override {
    ++iopermCalls;
    EXPECT_EQ(count, 4u);
    EXPECT_TRUE(on);
    if (iopermError != 0) return iopermError;
    return from + count > 0x10000 ? EINVAL : 0;
  }
  void Outw(std::uint16_t value, std::uint16_t port) override {
    calls.push_back({"outw", port, value});
  }

  // The base is noted even when the lock is refused, so PortLockHolder can then name the holder
  // for that same base. Only the latest base is remembered.
  int LockPort(std::int64_t base, std::string& holder) override {
    lockedBase = base;
    if (lockHolder.empty()) return 0;
    holder = lockHolder;
    return EBUSY;
  }

  bool Exists(const std::string& path) override { return openErrors.contains(path); }
  std::string DeviceUser(const std::string&) override { return deviceUser; }
  std::string PortLockHolder(std::int64_t base) override {
    return base == lockedBase ? lockHolder : std::string();
  }

  bool parportLoaded = true;
  std::map<std::string, std::vector<std::string>> subfolders;
  bool otherDriver = false;  // another driver (lp) is registered on the port
  std::vector<int> exclusive;
  std::string deviceUser;
  std::string lockHolder;  // set: another process holds the port
  // Matches no port until LockPort is called or a test sets it.
  std::int64_t lockedBase = -1;
  std::vector<std::string> folder{"default"};
  std::map<std::string, std::string> files;
  std::map<std::string, int> openErrors;
  std::map<std::string, int> claimErrors;
  std::map<int, std::string> devices;
  int nextFd = 3;
  int writeError = 0;
  // By default the process has no privilege for direct access; a test sets 0 to act as root.
  int iopermError = EPERM;
  int opens = 0;
  int iopermCalls = 0;
  std::vector<Call> calls;
};

using Call = FakeSystem::Call;

// Turns the expected exception into a value the caller can check. If the write succeeds, the test
// is marked failed and a Failure with number 0 comes back, so the caller's own checks still run.
Failure WriteFailure(LinuxPortIO& io, std::int32_t port, std::uint16_t value) {
  try {
    io.DlPortWritePortUshort(port, value);
  } catch (const Failure& failure) {
    return failure;
  }
  ADD_FAILURE() << "write to " << port << " did not fail";
  return Failure(0, "");
}

TEST(LinuxPort, FindsThePpdevDeviceWithTheBaseAddressAndWritesTheRegistersUnchanged) {
  FakeSystem system;
  // The base address is in decimal: 956 is 0x3BC and 888 is 0x378. The port that does not match
  // comes first, so taking the first entry instead of comparing addresses would open the wrong
  // device.
  system.AddParport("parport0", "956\t1980\n");
  system.AddParport("parport1", "888\t1912\n");
  {
    LinuxPortIO io(system);
    io.DlPortWritePortUshort(0x37A, 0x05);
    io.DlPortWritePortUshort(0x378, 0x5F);
    io.DlPortWritePortUshort(0x37A, 0x01);
    io.DlPortWritePortUshort(0x37A, 0x0D);
    EXPECT_EQ(system.opens, 1);  // kept once it works
    EXPECT_EQ(system.iopermCalls, 0);
  }
  // The first opened descriptor is 3. By now io has been destroyed, so the log must end with the
  // release followed by the close.
  const int fd = 3;
  EXPECT_EQ(system.devices[fd], "/dev/parport1");
  // The wire values the link chose go through as they are: ppdev does not invert.
  EXPECT_EQ(system.calls, (std::vector<Call>{{"claim", fd, 0},
                                             {"control", fd, 0x05},
                                             {"data", fd, 0x5F},
                                             {"control", fd, 0x01},
                                             {"control", fd, 0x0D},
                                             {"release", fd, 0},
                                             {"close", fd, 0}}));
}

TEST(LinuxPort, PpdevRefusesWhatItCannotCarry) {
  FakeSystem system;
  system.AddParport("parport0", "888\t1912\n");
  LinuxPortIO io(system);
  // The control register at base + 2 takes only the four low bits here, so 0xFA and 0x10 are
  // refused, and the data register takes one byte, so 0x0100 is refused. 0x0105 shows that the
  // upper byte is not simply cut off: 0x05 alone would be accepted.
  const struct {
    std::int32_t port;
    std::uint16_t value;
  } refused[] = {{0x37A, 0xFA}, {0x37A, 0x10}, {0x378, 0x0100}, {0x37A, 0x0105}};
  for (const auto& r : refused) {
    const Failure failure = WriteFailure(io, r.port, r.value);
    EXPECT_EQ(failure.Number(), EINVAL);
    EXPECT_NE(failure.Description().find("/dev/parport0 cannot write"), std::string::npos)
        << failure.Description();
  }
  // The largest values that still fit, 0x0F for control and 0xFF for data. They go through without
  // a second claim, so the refusals left the device usable.
  io.DlPortWritePortUshort(0x37A, 0x0F);
  io.DlPortWritePortUshort(0x378, 0xFF);
  EXPECT_EQ(system.calls.size(), 3u);  // the claim and the two writes
}

TEST(LinuxPort, DirectAccessOnlyForAnAddressNoDriverLists) {
  FakeSystem system;
  system.AddParport("parport0", "632\t1656\n");  // 0x278: another port
  system.iopermError = 0;
  LinuxPortIO io(system);
  // Without a driver the 16-bit word goes out whole. 0xFA and 0x1234, which ppdev would have
  // refused, are written as given.
  io.DlPortWritePortUshort(0x37A, 0xFA);
  io.DlPortWritePortUshort(0x37A, 0x05);
  io.DlPortWritePortUshort(0x378, 0x1234);
  EXPECT_EQ(system.opens, 0);
  EXPECT_EQ(system.iopermCalls, 1);  // the whole port at once, then kept
  EXPECT_EQ(
      system.calls,
      (std::vector<Call>{{"outw", 0x37A, 0xFA}, {"outw", 0x37A, 0x05}, {"outw", 0x378, 0x1234}}));

  // Root could write around the kernel's driver; it must not.
  FakeSystem listed;
  listed.iopermError = 0;
  // Direct access would be granted here, but a driver lists the port and its device cannot be
  // opened. The write has to fail with the open error instead of going round the driver.
  listed.AddParport("parport0", "888\t1912\n", EACCES);
  LinuxPortIO behind(listed);
  EXPECT_EQ(WriteFailure(behind, 0x378, 0x24).Number(), EACCES);
  listed.parportLoaded = false;  // only the kernel's I/O list names the driver's range
  listed.files["/proc/ioports"] = "0378-037a : parport0\n";
  // A new object is needed, because the earlier one keeps the failure it already found. The range
  // 0378-037a in the kernel's list covers the base, so the port counts as taken.
  LinuxPortIO unlisted(listed);
  EXPECT_EQ(WriteFailure(unlisted, 0x378, 0x24).Number(), EBUSY);
  EXPECT_EQ(listed.iopermCalls, 0);
}

TEST(LinuxPort, AnUnreachablePortSaysWhyAndWhatToDo) {
  struct Case {
    const char* name;
    bool parportLoaded;
    int openError;
    int claimError;
    int number;
    const char* description;  // of each write's failure
    const char* advice;       // in what the start-up says
  };
  const Case cases[] = {
      {"no parport driver", false, 0, 0, EPERM,
       "Operation not permitted (the port at 0x378: no /dev/parport device has this address, "
       "and direct port access was refused)",
       "sudo modprobe parport_pc ppdev"},
      {"not in group lp", true, EACCES, 0, EACCES,
       "Permission denied (the port at 0x378: cannot open /dev/parport0)",
       "Join group lp (sudo adduser $USER lp), then log in again"},
      {"no ppdev", true, ENOENT, 0, ENOENT,
       "No such file or directory (the port at 0x378: no /dev/parport0)",
       "but there is no /dev/parport0 to reach it through; load ppdev: sudo modprobe ppdev"},
      {"claim refused", true, 0, EIO, EIO,
       "Input/output error (the port at 0x378: cannot claim /dev/parport0)",
       "cannot claim /dev/parport0 (the port at 0x378): Input/output error"},
  };
  for (const Case& c : cases) {
    FakeSystem system;
    system.parportLoaded = c.parportLoaded;
    system.AddParport("parport0", "888\t1912\n", c.openError, c.claimError);
    LinuxPortIO io(system);
    // Reach does the look that a first write would otherwise do, and returns the outcome as a
    // message instead of throwing.
    const LinuxPortIO::Reached reached = io.Reach();
    EXPECT_FALSE(reached.ok) << c.name;
    EXPECT_NE(reached.message.find(c.advice), std::string::npos)
        << c.name << ": " << reached.message;
    for (const Call& call : system.calls) EXPECT_NE(call.what, "claim") << c.name;
    // A device that was opened but could not be claimed must be closed again, or each new look
    // would leak a descriptor.
    if (c.claimError != 0) {
      EXPECT_EQ(system.calls.back().what, "close") << c.name;
    }

    // Each write fails with what the look found; the port is looked for again only after
    // LookAgain (the next frame), not on every write.
    const int opens = system.opens + system.iopermCalls;
    for (int attempt = 0; attempt < 3; ++attempt) {
      // The attempts write to 0x378, 0x37A and 0x378 in turn. The description must name the base
      // 0x378 each time, even when the control register was the target.
      const Failure failure = WriteFailure(io, 0x378 + 2 * (attempt % 2), 0x04);
      EXPECT_EQ(failure.Number(), c.number) << c.name;
      EXPECT_EQ(failure.Description(), c.description) << c.name;
    }
    EXPECT_EQ(system.opens + system.iopermCalls, opens) << c.name;
    io.LookAgain();
    WriteFailure(io, 0x378, 0x04);
    WriteFailure(io, 0x378, 0x04);
    EXPECT_EQ(system.opens + system.iopermCalls, opens + 1) << c.name;
  }
}

TEST(LinuxPort, APortInUseIsRefusedNamingWhoHasIt) {
  // The kernel names the device now using the port in this file. "ppdev0" stands for some program
  // working through the device node, "lp" for a driver inside the kernel.
  const std::string active = std::string(LinuxPortIO::kParportFolder) + "/parport0/devices/active";
  const struct {
    const char* name;
    std::string lockHolder;
    std::string active;
    const char* said;
  } cases[] = {
      {"another Lumeroth", "process 4242", "",
       "the port at 0x378 is in use by process 4242 (another Lumeroth program): end it, or "
       "name another port with --address"},
      {"another program through ppdev", "", "ppdev0\n",
       "the port at 0x378 (/dev/parport0) is in use by another program (process 77) through "
       "/dev/parport0"},
      {"the printer driver printing", "", "lp\n",
       "the port at 0x378 (/dev/parport0) is in use by the kernel's lp driver"},
  };
  for (const auto& c : cases) {
    FakeSystem system;
    system.AddParport("parport0", "888\t1912\n");
    system.lockHolder = c.lockHolder;
    // Set in every case, though only the ppdev case may mention it: the other two must name the
    // lock holder or the kernel driver instead.
    system.deviceUser = "process 77";
    if (!c.active.empty()) system.files[active] = c.active;
    LinuxPortIO io(system);
    const LinuxPortIO::Reached reached = io.Reach();
    EXPECT_FALSE(reached.ok) << c.name;
    EXPECT_EQ(reached.message, c.said) << c.name;
    EXPECT_EQ(WriteFailure(io, 0x37A, 0x05).Number(), EBUSY) << c.name;
    // A claim in ppdev sleeps until the present user lets the port go, so a busy port has to be
    // recognised before any claim is tried.
    for (const Call& call : system.calls) EXPECT_NE(call.what, "claim") << c.name;
  }
}

TEST(LinuxPort, BesideAKernelDriverThePortIsSharedAndHeldForTheRun) {
  FakeSystem system;
  system.AddParport("parport0", "888\t1912\n");
  // The exclusive claim on descriptor 3 now gets ENXIO. The exclusive request sticks to that
  // descriptor, so sharing the port takes a fresh open, which gives descriptor 4.
  system.otherDriver = true;
  system.subfolders[std::string(LinuxPortIO::kParportFolder) + "/parport0/devices"] = {
      "active", "lp", "ppdev0"};
  {
    LinuxPortIO io(system);
    const LinuxPortIO::Reached reached = io.Reach();
    ASSERT_TRUE(reached.ok);
    EXPECT_EQ(reached.message,
              "the port at 0x378 (/dev/parport0) is shared with lp: Lumeroth keeps it claimed "
              "while it runs, and what is printed through it waits until Lumeroth ends");
    io.DlPortWritePortUshort(0x378, 0x5F);
    // LookAgain must not give up a port that works. Releasing it here would let a waiting print
    // job in between two frames, and the log below would show a second claim.
    io.LookAgain();
    io.DlPortWritePortUshort(0x37A, 0x01);
    EXPECT_EQ(io.Reach().message, reached.message) << "said by the first start only";
  }
  // The exclusive attempt's device closed, the shared one claimed once and kept to the end.
  EXPECT_EQ(system.calls, (std::vector<Call>{{"close", 3, 0},
                                             {"claim", 4, 0},
                                             {"data", 4, 0x5F},
                                             {"control", 4, 0x01},
                                             {"release", 4, 0},
                                             {"close", 4, 0}}));
}

// The lock folder is passed in, so the test does not touch the machine's real port locks. Two
// LinuxPortSystem objects in one process stand for two programs, which is why the reported holder
// is this process's own id.
TEST(LinuxPortReal, ThePortLockIsHeldOncePerMachineAndNamesItsHolder) {
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / ("port_lock_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::string holder;
  {
    LinuxPortSystem first(folder.string());
    EXPECT_EQ(first.LockPort(0x378, holder), 0);
    EXPECT_EQ(first.LockPort(0x378, holder), 0) << "held already";
    LinuxPortSystem second(folder.string());
    EXPECT_EQ(second.LockPort(0x378, holder), EBUSY);
    EXPECT_EQ(holder, "process " + std::to_string(getpid()));
    // Locks are kept per base address: holding 0x378 must not block 0x278.
    EXPECT_EQ(second.LockPort(0x278, holder), 0) << "another port is free";
  }
  // The inner scope destroyed both earlier objects, and that alone must free the port, with no
  // separate unlock call.
  LinuxPortSystem later(folder.string());
  EXPECT_EQ(later.LockPort(0x378, holder), 0) << "released with its holder";
  std::filesystem::remove_all(folder);
}

TEST(LinuxPort, APortThatBecomesUsableIsTakenFromThen) {
  FakeSystem system;
  system.AddParport("parport0", "888\t1912\n", EACCES);
  LinuxPortIO io(system);
  EXPECT_EQ(WriteFailure(io, 0x378, 0x00).Number(), EACCES);
  system.openErrors["/dev/parport0"] = 0;  // the user joined the lp group
  EXPECT_EQ(WriteFailure(io, 0x378, 0x00).Number(), EACCES) << "not looked for in a frame";
  io.LookAgain();
  io.DlPortWritePortUshort(0x378, 0x42);
  // The descriptor is still 3, because the refused opens used up no number.
  EXPECT_EQ(system.calls.back(), (Call{"data", 3, 0x42}));
}

TEST(LinuxPort, AFailedRegisterWriteIsAFailure) {
  FakeSystem system;
  system.AddParport("parport0", "888\t1912\n");
  LinuxPortIO io(system);
  // This write succeeds and gets the port claimed, so the error set next can only come from the
  // register write itself, not from opening or claiming.
  io.DlPortWritePortUshort(0x378, 1);
  system.writeError = EIO;
  const Failure failure = WriteFailure(io, 0x37A, 0x05);
  EXPECT_EQ(failure.Number(), EIO);
  // The text names the register that was written, 0x37A, and not the base address of the port.
  EXPECT_EQ(failure.Description(), "Input/output error (writing port 0x37A through /dev/parport0)");
}

TEST(LinuxPort, BadBaseAddressFilesAndOtherEntriesAreSkipped) {
  FakeSystem system;
  // Beside the "default" entry, one name has no number and one port has an address file that does
  // not parse. None of them may stop the search before parport2, whose file holds a single address
  // without the usual second one.
  system.folder.push_back("parportX");
  system.folder.push_back("parport7");
  system.files[std::string(LinuxPortIO::kParportFolder) + "/parport7/base-addr"] = "garbage";
  system.AddParport("parport2", "888\n");
  LinuxPortIO io(system);
  io.DlPortWritePortUshort(0x37A, 0x09);
  EXPECT_EQ(system.devices[3], "/dev/parport2");
}

TEST(LinuxPortReal, FolderAndFileReadsReturnTheirErrorNumbers) {
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / "lumeroth_parport_listing";
  // The folder name is fixed, so leftovers of an interrupted run would otherwise appear in the
  // listing.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "parport0");
  // The temporary stream is closed at the end of this statement, so the text is on file before it
  // is read back.
  std::ofstream(folder / "base-addr") << "888\t1912\n";

  LinuxPortSystem system;
  std::vector<std::string> names;
  EXPECT_EQ(system.ListFolder(folder.string(), names), 0);
  // A folder is listed in no set order, so the names are sorted before comparing. The list must
  // not contain the "." and ".." entries.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"base-addr", "parport0"}));
  std::string text;
  EXPECT_EQ(system.ReadFile((folder / "base-addr").string(), text), 0);
  EXPECT_EQ(text, "888\t1912\n");

  names.clear();
  EXPECT_EQ(system.ListFolder((folder / "missing").string(), names), ENOENT);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(system.ListFolder((folder / "base-addr").string(), names), ENOTDIR);
  EXPECT_EQ(system.ReadFile((folder / "missing").string(), text), ENOENT);
  std::filesystem::remove_all(folder);
}

TEST(LinuxPortReal, WithoutAccessTheRealSystemCallsGiveAFailureNotACrash) {
  // Past the I/O port range, so no machine grants it and nothing is ever written. The kernel
  // says EINVAL, or ENOSYS where port access does not exist at all.
  LinuxPortSystem system;
  LinuxPortIO io(system);
  int number = 0;
  // Cut to 16 bits, 0x1FFFE would become 0xFFFE and -1 would become 0xFFFF, both real port
  // numbers. The port must therefore keep its full width up to the system call.
  for (std::int32_t port : {0x1FFFE, -1}) {
    const Failure failure = WriteFailure(io, port, 0x05);
    number = failure.Number();
    EXPECT_TRUE(number == EINVAL || number == ENOSYS) << number;
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // description begins with the system's error text.
    EXPECT_EQ(failure.Description().rfind(std::strerror(number), 0), 0u) << failure.Description();
  }

  // Through the driver: an error report per write and the transfer still ends.
  fake::RecordingMessageBoxes boxes;
  fake::FakeClock clock;
  modNoritakeVFD vfd(io, boxes, clock);
  vfd.lPortAddress = 0x1FFFE;
  vfd.WriteCommand(0x40);
  // One command byte takes four register writes. Each fails and is reported, and the sequence runs
  // to its end instead of stopping at the first error.
  ASSERT_EQ(boxes.boxes.size(), 4u);
  EXPECT_EQ(boxes.boxes[0].title, "Error");
  // The number left by the last pass of the loop is used here, which works because an out-of-range
  // port fails the same way each time.
  const std::string start =
      "An error has occured: \r\n" + std::to_string(number) + " - " + std::strerror(number);
  EXPECT_EQ(boxes.boxes[0].text.rfind(start, 0), 0u) << boxes.boxes[0].text;
}

TEST(ParallelPortPresent, FromThePortListOrTheKernelsIoRanges) {
  FakeSystem listed;
  listed.AddParport("parport0", "632\t1656\n");
  listed.AddParport("parport1", "888\t1912\n");
  EXPECT_TRUE(ParallelPortPresent(listed, 0x378));
  EXPECT_FALSE(ParallelPortPresent(listed, 0x3BC));

  FakeSystem ioports;
  ioports.parportLoaded = false;
  // The kernel indents nested ranges and writes them in hexadecimal, so the reader has to skip the
  // blanks and parse base 16.
  ioports.files["/proc/ioports"] = "  0278-027a : parport1\n  0378-037a : parport0\n";
  EXPECT_TRUE(ParallelPortPresent(ioports, 0x378));
  // The address and the parport name must stand on the same line. Here 0x378 belongs to something
  // else and the only parport is at 0x278, so neither line alone is enough.
  ioports.files["/proc/ioports"] = "  0378-037a : something else\n  0278-027a : parport1\n";
  EXPECT_FALSE(ParallelPortPresent(ioports, 0x378));
  ioports.files.clear();
  EXPECT_FALSE(ParallelPortPresent(ioports, 0x378));
}

}  // namespace
}  // namespace lumeroth::linux_platform

namespace lumeroth::linux_platform {
namespace {

// The ports are added and their devices listed out of order, while the expected text is sorted:
// parport0 before parport1, lp before ppdev0. The "active" entry is a file about the devices, not
// a device, so it is dropped from the holders.
TEST(PortListing, EachPortWithItsAddressModesAndHolders) {
  FakeSystem system;
  const std::string folder = LinuxPortIO::kParportFolder;
  system.AddParport("parport1", "632\t1656\n");
  system.AddParport("parport0", "888\t1912\n");
  system.openErrors.erase("/dev/parport1");  // ppdev made no device for it
  system.files[folder + "/parport0/modes"] = "PCSPP,TRISTATE,EPP\n";
  system.files[folder + "/parport0/devices/active"] = "ppdev0\n";
  system.subfolders[folder + "/parport0/devices"] = {"ppdev0", "active", "lp"};
  system.files[folder + "/parport1/devices/active"] = "none\n";
  // Set directly, since the listing only asks who holds the lock and does not take it. The holder
  // appears just for the port with this base.
  system.lockedBase = 0x378;
  system.lockHolder = "process 4321";

  EXPECT_EQ(PortListing(DescribeParports(system)),
            "/dev/parport0  0x378  modes PCSPP,TRISTATE,EPP  held by lp, ppdev0 (a program "
            "through /dev/parport0) using it now, Lumeroth (process 4321)\n"
            "parport1 (no /dev/parport1: sudo modprobe ppdev)  0x278  modes unknown  free\n");

  system.parportLoaded = false;
  EXPECT_EQ(PortListing(DescribeParports(system)),
            "The kernel knows no parallel port: its driver is not loaded, or the machine has "
            "none.\nLoad it with: sudo modprobe parport_pc ppdev\n");
}

}  // namespace
}  // namespace lumeroth::linux_platform
