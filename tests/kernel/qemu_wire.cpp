// qemu-wire: what a QEMU machine's parallel ports were sent, as the programs' own --trace
// writes it ("0x37A 0x0005", one port write a line), from the record QEMU keeps with
//   -trace parallel_ioport_write -trace memory_region_ops_write -D LOG
//
// parallel_ioport_write is what the port's registers received: one line per byte, with the
// register's offset within its port. memory_region_ops_write, when recorded too, comes before
// the register writes of each access with its absolute I/O address, so the ports of a machine
// with several are told apart; without it every port is taken to be at --base.
//
// A 16-bit write (outw) reaches an 8-bit port as two byte writes, the low byte at the address
// and the high byte at the next one; the pair is shown as the one write it was. A byte write
// on its own (what ppdev makes) is shown with a high byte of 0, as the module sees it.
//
// A byte written to a port's offset 7 (a register no parallel port program here uses) is a
// marker: the machine's own script writes one (printf X | dd of=/dev/port seek=...) before and
// after what it tests, and --segment X keeps only the writes between that marker and the next.
//
// --pins shows what reaches the connector: bit 4 of the control register, the port's interrupt
// enable (ppdev keeps it set while it has the port's IRQ), is no line of it and is left out.
//
// --skip N leaves the first N kept writes out (the kernel's own, when it claims the port).
//
// --pbm FILE decodes the kept writes to the port at --base with the virtual display and writes
// what the module would show; --state prints whether it is on and what the decoder objected to.
//
// Recorded with -msg timestamp=on, each line carries the host's time ("PID@SECONDS.MICROS:"):
// --from SECONDS and --to SECONDS keep the writes of that time (a step a test timed on the host).
// --events prints, instead of the writes, what the module on the port at --base made of them,
// one line each starting with the write's time ("-" without one):
//   TIME on                the initialisation ended: the module is switched on
//   TIME brightness LEVEL  a brightness command changed the level (15 at first)
//   TIME frame LEVEL       the last column of page 7 arrived: a whole picture, at that level
//   TIME off               the switch-off sequence
//   TIME violation TEXT    a protocol violation the module would see
// and last "writes N frames N violations N".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "virtual_display/pbm.h"
#include "virtual_display/virtual_display.h"

namespace {

constexpr int kMarkerOffset = 7;

struct ByteWrite {
  std::uint32_t address;  // absolute I/O address
  std::uint8_t value;
  std::string time;  // as recorded, empty without
};

struct PortWrite {
  std::uint32_t address;
  std::uint16_t value;
  std::string time;
};

// "1159@1798171207.481282:parallel_ioport_write ..." -> "1798171207.481282".
std::string TimeOf(std::string_view line) {
  const std::size_t colon = line.find(':');
  const std::size_t at = line.find('@');
  if (colon == std::string_view::npos || at == std::string_view::npos || at > colon) return {};
  return std::string(line.substr(at + 1, colon - at - 1));
}

// What the module made of the writes, one event a line (see the top of the file).
void PrintEvents(const std::vector<PortWrite>& writes, std::uint32_t base) {
  lumeroth::VirtualDisplay display(static_cast<std::int32_t>(base));
  int brightness = display.Brightness();
  std::size_t frames = 0;
  std::size_t shown = 0;
  for (const PortWrite& write : writes) {
    if (write.address != base && write.address != base + 2) continue;
    const char* time = write.time.empty() ? "-" : write.time.c_str();
    const bool wasOn = display.On();
    display.DlPortWritePortUshort(static_cast<std::int32_t>(write.address), write.value);
    if (wasOn != display.On()) std::printf("%s %s\n", time, display.On() ? "on" : "off");
    if (display.Brightness() != brightness) {
      brightness = display.Brightness();
      std::printf("%s brightness %d\n", time, brightness);
    }
    const std::vector<std::uint16_t>& latched = display.Bytes();
    constexpr std::uint16_t kDataFlag = 0x100;
    if (!latched.empty() && (latched.back() & kDataFlag) != 0 && display.YPosition() == 7 &&
        display.XPosition() == 128) {
      ++frames;
      std::printf("%s frame %d\n", time, brightness);
    }
    display.ClearBytes();
    for (; shown < display.Violations().size(); ++shown) {
      std::printf("%s violation %s\n", time, display.Violations()[shown].c_str());
    }
  }
  std::printf("writes %zu frames %zu violations %zu\n", display.PortWrites(), frames,
              display.ViolationCount());
}

// The number after `key` in `line` ("addr 0x02" -> 2), hex with 0x or decimal.
std::optional<std::uint64_t> NumberAfter(std::string_view line, std::string_view key) {
  const std::size_t at = line.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string rest(line.substr(at + key.size()));
  char* end = nullptr;
  const unsigned long long value = std::strtoull(rest.c_str(), &end, 0);
  if (end == rest.c_str()) return std::nullopt;
  return value;
}

int Usage() {
  std::fputs(
      "usage: qemu-wire [--base ADDR] [--segment MARK] [--pins] [--skip N]\n"
      "                 [--from SECONDS] [--to SECONDS] [--pbm FILE] [--state] [--events] LOG\n"
      "Prints the port writes a QEMU trace record LOG holds, one \"0x37A 0x0005\" a line.\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t base = 0x378;
  std::optional<char> segment;
  std::string pbmPath;
  bool state = false;
  bool pins = false;
  bool events = false;
  double from = -1.0;
  double to = -1.0;
  std::size_t skip = 0;
  std::string logPath;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--base" && hasValue) {
      base = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 0));
    } else if (arg == "--segment" && hasValue && std::string_view(argv[i + 1]).size() == 1) {
      segment = argv[++i][0];
    } else if (arg == "--pbm" && hasValue) {
      pbmPath = argv[++i];
    } else if (arg == "--skip" && hasValue) {
      skip = std::strtoul(argv[++i], nullptr, 10);
    } else if (arg == "--pins") {
      pins = true;
    } else if (arg == "--state") {
      state = true;
    } else if (arg == "--events") {
      events = true;
    } else if ((arg == "--from" || arg == "--to") && hasValue) {
      (arg == "--from" ? from : to) = std::strtod(argv[++i], nullptr);
    } else if (!arg.starts_with("-") && logPath.empty()) {
      logPath = arg;
    } else {
      return Usage();
    }
  }
  if (logPath.empty()) return Usage();
  std::ifstream log(logPath);
  if (!log) {
    std::fprintf(stderr, "qemu-wire: cannot read %s\n", logPath.c_str());
    return 1;
  }

  // The byte writes, in order, each at its absolute address.
  std::vector<ByteWrite> bytes;
  std::uint64_t portBase = base;  // of the last access to a parallel port
  std::string line;
  while (std::getline(log, line)) {
    if (line.find("memory_region_ops_write") != std::string::npos) {
      if (line.find("name 'parallel'") == std::string::npos) continue;
      if (const auto address = NumberAfter(line, "addr ")) portBase = *address & ~std::uint64_t{7};
      continue;
    }
    if (line.find("parallel_ioport_write") == std::string::npos) continue;
    const std::optional<std::uint64_t> offset = NumberAfter(line, "addr ");
    const std::optional<std::uint64_t> value = NumberAfter(line, "val ");
    if (!offset || !value) {
      std::fprintf(stderr, "qemu-wire: cannot read the record line: %s\n", line.c_str());
      return 1;
    }
    std::string time = TimeOf(line);
    if (!time.empty() && (from >= 0 || to >= 0)) {
      const double seconds = std::strtod(time.c_str(), nullptr);
      if ((from >= 0 && seconds < from) || (to >= 0 && seconds >= to)) continue;
    }
    const std::uint64_t address = portBase + *offset;
    bytes.push_back(
        {static_cast<std::uint32_t>(address), static_cast<std::uint8_t>(*value), std::move(time)});
  }

  // Markers cut the record; pairs become the 16-bit writes they were.
  std::vector<PortWrite> writes;
  bool keeping = !segment;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const ByteWrite& write = bytes[i];
    if ((write.address & 7) == kMarkerOffset) {
      if (segment) keeping = write.value == static_cast<std::uint8_t>(*segment);
      continue;
    }
    std::uint16_t value = write.value;
    if ((write.address & 1) == 0 && i + 1 < bytes.size() &&
        bytes[i + 1].address == write.address + 1) {
      value = static_cast<std::uint16_t>(value | (bytes[i + 1].value << 8));
      ++i;
    }
    constexpr std::uint16_t kInterruptEnable = 0x10;
    if (pins && (write.address & 7) == 2) value &= static_cast<std::uint16_t>(~kInterruptEnable);
    if (keeping) {
      if (skip > 0) {
        --skip;
      } else {
        writes.push_back({write.address, value, write.time});
      }
    }
  }

  if (events) {
    PrintEvents(writes, base);
  } else {
    for (const PortWrite& write : writes) {
      std::printf("0x%03X 0x%04X\n", static_cast<unsigned>(write.address),
                  static_cast<unsigned>(write.value));
    }
  }

  if (!pbmPath.empty() || state) {
    lumeroth::VirtualDisplay display(static_cast<std::int32_t>(base));
    display.KeepBytes(false);
    for (const PortWrite& write : writes) {
      if (write.address == base || write.address == base + 2) {
        display.DlPortWritePortUshort(static_cast<std::int32_t>(write.address), write.value);
      }
    }
    if (!pbmPath.empty()) {
      std::ofstream(pbmPath, std::ios::binary) << lumeroth::ToPbm(display.Picture());
    }
    if (state) {
      std::fprintf(stderr,
                   "qemu-wire: %zu writes to the port at 0x%03X; the display is %s; %zu "
                   "protocol violations\n",
                   display.PortWrites(), static_cast<unsigned>(base), display.On() ? "on" : "off",
                   display.ViolationCount());
      for (const std::string& violation : display.Violations()) {
        std::fprintf(stderr, "  %s\n", violation.c_str());
      }
    }
  }
  return 0;
}
