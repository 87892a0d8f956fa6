#include "tools/wire/wire_self_test.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "display/display_buffer.h"
#include "display/noritake_vfd.h"
#include "platform/cable_fault.h"
#include "virtual_display/miswired_port.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::wire {
namespace {

using cable::kControlRegisterOffset;
using cable::kInvertedControlBits;

// Logical control bits.
constexpr std::uint8_t kC0 = ControlBit({true, 0});
constexpr std::uint8_t kC1 = ControlBit({true, 1});
constexpr std::uint8_t kPulse = ControlBit(kPulseLine);
constexpr std::uint8_t kSelect = ControlBit(kSelectLine);

// The module's commands, the display driver's own, as the bytes on the data lines.
constexpr std::uint8_t Byte(std::int16_t command) {
  return static_cast<std::uint8_t>(command);
}
constexpr std::uint8_t kInitStart = Byte(vfd_command::kInitStart);
constexpr std::uint8_t kInitArea = Byte(vfd_command::kInitArea);
constexpr std::uint8_t kInitAreaFill = Byte(vfd_command::kInitAreaFill);
constexpr std::uint8_t kInitLayers = Byte(vfd_command::kInitLayers);
constexpr std::uint8_t kBrightnessBase = Byte(vfd_command::kBrightnessBase);
constexpr std::uint8_t kInitLast = Byte(vfd_command::kInitLast);
constexpr std::uint8_t kSwitchOff = Byte(vfd_command::kSwitchOff);
constexpr std::uint8_t kSwitchOffEnd = Byte(vfd_command::kSwitchOffEnd);
constexpr std::uint8_t kSetX = Byte(vfd_command::kSetXPosition);
constexpr std::uint8_t kSetY = Byte(vfd_command::kSetYPosition);

constexpr int kPages = PixelBuffer::kHeight / 8;
constexpr int kColumns = PixelBuffer::kWidth;

// Digits 0..7, three columns by five rows, for the numbered blocks; bit 2 is the left column.
constexpr std::array<std::array<std::uint8_t, 5>, 8> kDigits{{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 3, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 2, 2},
}};

// The picture as page bytes: [page][column], bit b = row 8 * page + b.
using Frame = std::array<std::array<std::uint8_t, kColumns>, kPages>;

Frame Filled(std::uint8_t byte) {
  Frame frame{};
  for (auto& page : frame) page.fill(byte);
  return frame;
}

// The column bytes of a digit drawn in rows 1..5 of a page, from its left column.
std::array<std::uint8_t, 3> DigitColumns(int digit) {
  std::array<std::uint8_t, 3> columns{};
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 3; ++column) {
      if (((kDigits[static_cast<std::size_t>(digit)][static_cast<std::size_t>(row)] >>
            (2 - column)) &
           1) != 0) {
        columns[static_cast<std::size_t>(column)] |= static_cast<std::uint8_t>(1U << (row + 1));
      }
    }
  }
  return columns;
}

// Block (page, block) of the addressing pattern: 16 columns, a frame line on top and at the
// bottom (rows 0 and 7), the page digit and the block digit inside.
std::array<std::uint8_t, 16> AddressBlock(int page, int block) {
  std::array<std::uint8_t, 16> bytes{};
  bytes.fill(0x81);
  bytes[0] = bytes[15] = 0xFF;
  const auto first = DigitColumns(page);
  const auto second = DigitColumns(block);
  for (std::size_t i = 0; i < 3; ++i) {
    bytes[4 + i] |= first[i];
    bytes[9 + i] |= second[i];
  }
  return bytes;
}

enum class Kind {
  kAllOn,
  kAllOff,
  kDataLine,
  kAddressing,
  kCommandData,
  kBrightness,
  kPulseElsewhere,
  kSelectElsewhere,
  kPulseSelectSwapped,
  kSwapProbe,
  kSwitchedOff,
};

struct PatternPlan {
  Kind kind;
  int argument;  // the data line, the brightness level, or the probe's swap (8 * i + j)
};

constexpr std::array<PatternPlan, 20> kPlans{{
    {Kind::kAllOn, 0},
    {Kind::kAllOff, 0},
    {Kind::kDataLine, 0},
    {Kind::kDataLine, 1},
    {Kind::kDataLine, 2},
    {Kind::kDataLine, 3},
    {Kind::kDataLine, 4},
    {Kind::kDataLine, 5},
    {Kind::kDataLine, 6},
    {Kind::kDataLine, 7},
    {Kind::kAddressing, 0},
    {Kind::kCommandData, 0},
    {Kind::kBrightness, 15},
    {Kind::kBrightness, 10},
    {Kind::kBrightness, 5},
    {Kind::kBrightness, 0},
    {Kind::kPulseElsewhere, 0},
    {Kind::kSelectElsewhere, 0},
    {Kind::kPulseSelectSwapped, 0},
    {Kind::kSwitchedOff, 0},
}};

// The data swaps under which no safe pattern lights a dot: each garbles the switch-on or a
// position command. A probe sends the patterns' bytes swapped the same way, so a module behind
// that swap gets them right.
constexpr std::array<std::pair<int, int>, 20> kProbedSwaps{{
    {0, 2}, {0, 5}, {0, 6}, {0, 7}, {1, 2}, {1, 5}, {1, 6}, {2, 3}, {2, 4}, {2, 5},
    {2, 6}, {2, 7}, {3, 5}, {3, 6}, {3, 7}, {4, 5}, {4, 6}, {4, 7}, {5, 7}, {6, 7},
}};

// The patterns in order: the safe ones, with the probes before the switch-off when asked.
std::vector<PatternPlan> Plans(bool probes) {
  std::vector<PatternPlan> plans(kPlans.begin(), kPlans.end() - 1);
  if (probes) {
    for (const auto& [first, second] : kProbedSwaps) {
      plans.push_back({Kind::kSwapProbe, first * 8 + second});
    }
  }
  plans.push_back(kPlans.back());
  return plans;
}

std::uint8_t Swapped(std::uint8_t byte, int swap) {
  if (swap < 0) return byte;
  const int first = swap / 8;
  const int second = swap % 8;
  const bool a = ((byte >> first) & 1) != 0;
  const bool b = ((byte >> second) & 1) != 0;
  if (a == b) return byte;
  return static_cast<std::uint8_t>(byte ^ ((1U << first) | (1U << second)));
}

// A byte sender: the link's own, or one with the strobe or select on another line, or with
// two data lines swapped.
struct Sender {
  WireWriter& wire;
  std::uint8_t strobe = kPulse;
  std::uint8_t commandIdle = 0;
  std::uint8_t dataIdle = kSelect;
  int swap = -1;  // 8 * i + j: Di and Dj swapped

  void Command(std::uint8_t byte) const { wire.Transfer(Swapped(byte, swap), commandIdle, strobe); }
  void Data(std::uint8_t byte) const { wire.Transfer(Swapped(byte, swap), dataIdle, strobe); }

  void Initialise(Clock* clock) const {
    Command(kInitStart);
    if (clock != nullptr) clock->Sleep(1);
    for (std::uint8_t area = 0; area < 16; ++area) {
      Command(kInitArea);
      Command(area);
      Data(kInitAreaFill);
    }
    Command(kInitLayers);
    Command(kBrightnessBase);
    Command(kInitLast);
  }
  void Brightness(int level) const {
    Command(static_cast<std::uint8_t>(kBrightnessBase + (15 - level)));
  }
  void Position(int x, int page) const {
    Command(kSetX);
    Command(static_cast<std::uint8_t>(x));
    Command(kSetY);
    Command(static_cast<std::uint8_t>(page));
  }
  // As the display driver sends a frame: per page X 0, Y, then the 128 column bytes.
  void Send(const Frame& frame, int fromColumn = 0, int toColumn = kColumns) const {
    for (int page = 0; page < kPages; ++page) {
      Position(fromColumn, page);
      for (int x = fromColumn; x < toColumn; ++x) {
        Data(frame[static_cast<std::size_t>(page)][static_cast<std::size_t>(x)]);
      }
    }
  }
};

// The strobe on select and select on the strobe, as a cable with the two swapped would need.
// A correct module never sees its strobe rise with anything but a brightness command placed.
void SendSwappedRoles(WireWriter& wire, std::uint8_t byte, bool data) {
  if (!data) {
    wire.Control(0);
    wire.Data(byte);
    wire.Control(kSelect);
    wire.Control(0);
    return;
  }
  wire.Data(kBrightnessBase);
  wire.Control(kPulse);
  wire.Data(byte);
  wire.Control(kPulse | kSelect);
  wire.Control(kPulse);
  wire.Data(kBrightnessBase);
  wire.Control(0);
}

}  // namespace

void WireWriter::Data(std::uint8_t value) {
  port_.DlPortWritePortUshort(base_, value);
}

void WireWriter::Control(std::uint8_t logical) {
  port_.DlPortWritePortUshort(base_ + kControlRegisterOffset,
                              static_cast<std::uint16_t>(logical ^ kInvertedControlBits));
}

void WireWriter::Transfer(std::uint8_t byte, std::uint8_t idle, std::uint8_t strobe) {
  Control(idle);
  Data(byte);
  Control(static_cast<std::uint8_t>(idle | strobe));
  Control(idle);
}

void WireWriter::Command(std::uint8_t byte) {
  Transfer(byte, 0, kPulse);
}
void WireWriter::DataByte(std::uint8_t byte) {
  Transfer(byte, kSelect, kPulse);
}

void SendSelfTestPattern(std::size_t index, PortIO& port, std::int32_t base, Clock& clock,
                         bool probes) {
  WireWriter wire(port, base);
  const Sender link{wire};
  const PatternPlan plan = Plans(probes).at(index);
  // Every pattern starts from a freshly initialised module, as "Reinitialize Display" does,
  // so a fault that garbles one pattern into a switch-off does not hide the next ones.
  if (plan.kind != Kind::kSwitchedOff) {
    link.Initialise(&clock);
    link.Brightness(15);
  }
  switch (plan.kind) {
    case Kind::kAllOn:
      link.Send(Filled(0xFF));
      return;
    case Kind::kAllOff:
      link.Send(Filled(0x00));
      return;
    case Kind::kDataLine:
      link.Send(Filled(static_cast<std::uint8_t>(1U << plan.argument)));
      return;
    case Kind::kAddressing:
      // Every block placed by its own X and Y, in an order unlike the picture's.
      link.Send(Filled(0x00));
      for (int block = 7; block >= 0; --block) {
        for (int page = 0; page < kPages; ++page) {
          link.Position(block * 16, page);
          for (const std::uint8_t byte : AddressBlock(page, block)) link.Data(byte);
        }
      }
      return;
    case Kind::kCommandData: {
      // Data bytes that are commands too: taken as commands they switch the module off,
      // move the write position and change the brightness.
      static constexpr std::array<std::uint8_t, 8> kBytes{kSwitchOff, kSwitchOffEnd, kSetX, 0x10,
                                                          kSetY,      0x03,          0x4F,  0x84};
      Frame frame{};
      for (auto& page : frame) {
        for (std::size_t x = 0; x < page.size(); ++x) page[x] = kBytes[x % kBytes.size()];
      }
      link.Send(frame);
      return;
    }
    case Kind::kBrightness:
      // The brighter two before the picture, the dimmer two after it: a fault that turns
      // the position commands into brightness commands shows in one pair or the other.
      if (plan.argument >= 10) link.Brightness(plan.argument);
      link.Send(Filled(0xFF));
      if (plan.argument < 10) link.Brightness(plan.argument);
      return;
    case Kind::kSwitchedOff:
      SendSwitchOff(port, base);
      return;
    case Kind::kSwapProbe: {
      // A blank picture by the link, then the patterns again, swapped: the first line's dots
      // on the left half, the second's on the right.
      link.Send(Filled(0x00));
      const Sender swapped{wire, kPulse, 0, kSelect, plan.argument};
      swapped.Initialise(&clock);
      swapped.Brightness(15);
      Frame frame{};
      for (auto& page : frame) {
        for (std::size_t x = 0; x < page.size(); ++x) {
          page[x] =
              static_cast<std::uint8_t>(1U << (x < 64 ? plan.argument / 8 : plan.argument % 8));
        }
      }
      swapped.Send(frame);
      return;
    }
    case Kind::kPulseElsewhere: {
      // A blank picture by the link, then the whole sequence again with C0 as the strobe
      // (dots on the left half) and with C1 (the right half): a correct module sees no
      // strobe and stays blank.
      link.Send(Filled(0x00));
      for (const std::uint8_t line : {kC0, kC1}) {
        const Sender other{wire, line};
        other.Initialise(&clock);
        other.Brightness(15);
        const bool left = line == kC0;
        other.Send(Filled(left ? 0xFF : 0x3C), left ? 0 : 64, left ? 64 : 128);
      }
      wire.Control(0);
      return;
    }
    case Kind::kSelectElsewhere: {
      // Bytes 0x40..0x4F with select low and C0 (left half) or C1 (right half) high: a
      // correct module takes them as brightness commands, so the last one restores full
      // brightness and the picture stays blank.
      for (const std::uint8_t line : {kC0, kC1}) {
        const Sender other{wire, kPulse, 0, line};
        const bool left = line == kC0;
        for (int page = 0; page < kPages; ++page) {
          link.Position(left ? 0 : 64, page);
          for (int x = 0; x < 64; ++x) {
            other.Data(static_cast<std::uint8_t>(kBrightnessBase + ((x + page) & 0x0F)));
          }
        }
      }
      wire.Control(0);
      link.Brightness(15);
      return;
    }
    case Kind::kPulseSelectSwapped: {
      // The whole sequence for a module whose pulse and select lines are swapped, drawing a
      // checkerboard of 8 x 8 squares; a correct module sees only brightness commands.
      const auto command = [&wire](std::uint8_t byte) { SendSwappedRoles(wire, byte, false); };
      const auto data = [&wire](std::uint8_t byte) { SendSwappedRoles(wire, byte, true); };
      command(kInitStart);
      clock.Sleep(1);
      for (std::uint8_t area = 0; area < 16; ++area) {
        command(kInitArea);
        command(area);
        data(kInitAreaFill);
      }
      command(kInitLayers);
      command(kBrightnessBase);
      command(kInitLast);
      for (int page = 0; page < kPages; ++page) {
        command(kSetX);
        command(0);
        command(kSetY);
        command(static_cast<std::uint8_t>(page));
        for (int x = 0; x < kColumns; ++x) data(((x / 8 + page) & 1) != 0 ? 0xFF : 0x00);
      }
      link.Command(kBrightnessBase);
      return;
    }
  }
}

void SendSwitchOff(PortIO& port, std::int32_t base) {
  WireWriter wire(port, base);
  wire.Command(kSwitchOff);
  wire.Command(kSwitchOffEnd);
}

}  // namespace lumeroth::wire

namespace lumeroth::wire {
namespace {

// What a correctly wired module shows in each pattern, in the order of kPlans.
std::string Shows(const PatternPlan& plan) {
  switch (plan.kind) {
    case Kind::kAllOn:
      return "every dot lit, at full brightness";
    case Kind::kAllOff:
      return "nothing lit (the module is on: it is only blank)";
    case Kind::kDataLine: {
      const std::string k = std::to_string(plan.argument);
      return "eight thin lines across the module, one in row " + k +
             " of each band of eight rows (rows " + k + ", " + std::to_string(plan.argument + 8) +
             ", ... " + std::to_string(plan.argument + 56) + "): line D" + k + " alone";
    }
    case Kind::kAddressing:
      return "eight rows of eight framed blocks, each 16 dots wide; each block shows two "
             "digits: its row (0 at the top to 7) and its column (0 at the left to 7)";
    case Kind::kCommandData:
      return "the same small figure of dots in every band, repeating every 8 columns (its "
             "bytes would switch the module off, move the write position and dim it if "
             "they were taken for commands)";
    case Kind::kBrightness:
      return "every dot lit, at brightness " + std::to_string(plan.argument) +
             (plan.argument == 15 ? " (the brightest)"
                                  : (plan.argument == 0 ? " (the dimmest)" : " of 15"));
    case Kind::kPulseElsewhere:
      return "nothing lit (the patterns are sent again with the strobe on C0, then on C1: dots "
             "appear only when the pulse wire sits on one of those pins)";
    case Kind::kSelectElsewhere:
      return "nothing lit, at full brightness (data is sent with C0, then C1, in place of the "
             "select line: a correct module takes it for brightness commands)";
    case Kind::kPulseSelectSwapped:
      return "nothing lit (the patterns are sent as a cable with pulse and select swapped "
             "needs them: a checkerboard appears only then)";
    case Kind::kSwapProbe:
      return "nothing lit (the patterns are sent with D" + std::to_string(plan.argument / 8) +
             " and D" + std::to_string(plan.argument % 8) +
             " swapped: only a module behind that swap lights the lines of both)";
    case Kind::kSwitchedOff:
      return "the module switched off and dark: the test is over";
  }
  return {};
}

std::string Title(const PatternPlan& plan) {
  switch (plan.kind) {
    case Kind::kAllOn:
      return "All dots on";
    case Kind::kAllOff:
      return "All dots off";
    case Kind::kDataLine:
      return "Data line D" + std::to_string(plan.argument) + " alone";
    case Kind::kAddressing:
      return "Addressing: numbered blocks";
    case Kind::kCommandData:
      return "Command against data";
    case Kind::kBrightness:
      return "Brightness " + std::to_string(plan.argument);
    case Kind::kPulseElsewhere:
      return "The pulse on an unused control line";
    case Kind::kSelectElsewhere:
      return "The select line on an unused control line";
    case Kind::kPulseSelectSwapped:
      return "Pulse and select swapped";
    case Kind::kSwapProbe:
      return "Probe: D" + std::to_string(plan.argument / 8) + " and D" +
             std::to_string(plan.argument % 8) + " swapped";
    case Kind::kSwitchedOff:
      return "Switched off";
  }
  return {};
}

// The module in software, behind a cable with the faults, driven by the self-test.
class Rig : public Clock {
 public:
  LocalTime GetLocalTime() override { return {}; }
  void Sleep(std::uint32_t) override {}
};

std::string Ranges(const std::vector<int>& values) {
  std::string text;
  for (std::size_t i = 0; i < values.size();) {
    std::size_t j = i;
    while (j + 1 < values.size() && values[j + 1] == values[j] + 1) ++j;
    if (!text.empty()) text.append(", ");
    text.append(std::to_string(values[i]));
    if (j > i) {
      text.push_back('-');
      text.append(std::to_string(values[j]));
    }
    i = j + 1;
  }
  return text;
}

std::string DescribeDots(const PixelBuffer& dots) {
  int lit = 0;
  int top = PixelBuffer::kHeight;
  int bottom = -1;
  int left = PixelBuffer::kWidth;
  int right = -1;
  for (int y = 0; y < PixelBuffer::kHeight; ++y) {
    for (int x = 0; x < PixelBuffer::kWidth; ++x) {
      if (!dots.Get(x, y)) continue;
      ++lit;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  if (lit == 0) return "nothing lit";
  if (lit == PixelBuffer::kWidth * PixelBuffer::kHeight) return "every dot lit";
  const std::string columns =
      left == 0 && right == PixelBuffer::kWidth - 1
          ? std::string()
          : ", in columns " + std::to_string(left) + "-" + std::to_string(right);
  // Lines: every row lit from the leftmost lit column to the rightmost, or not at all.
  std::vector<int> rows;
  bool lines = true;
  for (int y = 0; y < PixelBuffer::kHeight && lines; ++y) {
    int inRow = 0;
    for (int x = left; x <= right; ++x) inRow += dots.Get(x, y) ? 1 : 0;
    if (inRow == right - left + 1) rows.push_back(y);
    lines = inRow == 0 || inRow == right - left + 1;
  }
  if (lines && rows.size() == static_cast<std::size_t>(PixelBuffer::kHeight)) {
    return "every dot lit" + columns;
  }
  if (lines) {
    // The same rows in every band: say them once.
    std::vector<int> inBand;
    for (const int y : rows) {
      if (y < 8) inBand.push_back(y);
    }
    bool everyBand = rows.size() == inBand.size() * 8;
    for (const int y : rows) {
      if (std::find(inBand.begin(), inBand.end(), y % 8) == inBand.end()) everyBand = false;
    }
    if (everyBand) {
      return "lines in row" + std::string(inBand.size() > 1 ? "s " : " ") + Ranges(inBand) +
             " of every band of eight" + columns;
    }
    return "lines in rows " + Ranges(rows) + columns;
  }
  return "another picture, " + std::to_string(lit) + " dots lit in rows " + std::to_string(top) +
         "-" + std::to_string(bottom) + columns;
}

}  // namespace

ModuleView Seen(bool on, int brightness, const PixelBuffer& dots) {
  // No dot lit looks the same at any brightness, and the same as switched off.
  const bool lit = std::find(dots.Pixels().begin(), dots.Pixels().end(), 1) != dots.Pixels().end();
  if (!on || !lit) return {};
  return {true, brightness, dots};
}

std::vector<ModuleView> SimulateSelfTest(const std::vector<CableFault>& faults, bool probes) {
  constexpr std::int32_t kBase = 0x378;
  VirtualDisplay module(kBase);
  module.KeepBytes(false);
  MiswiredPort cable(module, faults, kBase);
  Rig clock;
  std::vector<ModuleView> views;
  for (std::size_t i = 0; i < Plans(probes).size(); ++i) {
    SendSelfTestPattern(i, cable, kBase, clock, probes);
    views.push_back(Seen(module.On(), module.Brightness(), module.Picture()));
  }
  return views;
}

std::string DescribeView(const ModuleView& seen, const ModuleView& expected) {
  if (!seen.on) return "nothing lit";
  std::string text;
  if (!expected.on) text = "lit: ";
  text.append(seen.dots == expected.dots ? std::string("the right picture")
                                         : DescribeDots(seen.dots));
  // Against a blank picture, full brightness goes without saying.
  const int usual = expected.on ? expected.brightness : 15;
  if (seen.brightness != usual) text.append(", at brightness " + std::to_string(seen.brightness));
  return text;
}

namespace {

std::vector<SelfTestPattern> WorkOutPatterns(bool probes) {
  const std::vector<PatternPlan> plans = Plans(probes);
  const std::vector<ModuleView> correct = SimulateSelfTest({}, probes);
  const std::vector<CableFault> faults = NoticeableSingleFaults();
  std::vector<std::vector<ModuleView>> views;
  views.reserve(faults.size());
  for (const CableFault& fault : faults) views.push_back(SimulateSelfTest({fault}, probes));

  std::vector<SelfTestPattern> list;
  {
    for (std::size_t i = 0; i < plans.size(); ++i) {
      SelfTestPattern pattern{Title(plans[i]), Shows(plans[i]), {}};
      // Pictures that read alike are one symptom: a person cannot tell them apart here.
      for (std::size_t f = 0; f < faults.size(); ++f) {
        const ModuleView& view = views[f][i];
        if (view == correct[i]) continue;
        const std::string seen = DescribeView(view, correct[i]);
        std::size_t s = 0;
        while (s < pattern.symptoms.size() && pattern.symptoms[s].seen != seen) ++s;
        if (s == pattern.symptoms.size()) pattern.symptoms.push_back({seen, {}});
        pattern.symptoms[s].faults.push_back(faults[f]);
      }
      list.push_back(std::move(pattern));
    }
  }
  return list;
}

}  // namespace

const std::vector<SelfTestPattern>& SelfTestPatterns(bool probes) {
  static const std::vector<SelfTestPattern> safe = WorkOutPatterns(false);
  if (!probes) return safe;
  static const std::vector<SelfTestPattern> probing = WorkOutPatterns(true);
  return probing;
}

std::string Caption(std::size_t index, bool probes) {
  const std::vector<SelfTestPattern>& patterns = SelfTestPatterns(probes);
  const SelfTestPattern& pattern = patterns.at(index);
  std::string text = std::to_string(index + 1) + "/" + std::to_string(patterns.size()) + " " +
                     pattern.title + "\n  A correctly wired module shows " + pattern.shows + ".\n";
  if (!pattern.symptoms.empty()) text.append("  If it shows instead:\n");
  for (const Symptom& symptom : pattern.symptoms) {
    text.append("    " + symptom.seen + ": ");
    for (std::size_t f = 0; f < symptom.faults.size(); ++f) {
      if (f > 0) text.append(" ");
      text.append(FaultName(symptom.faults[f]));
    }
    text.append("\n");
  }
  return text;
}

namespace {

struct LineStep {
  const char* name;
  std::uint8_t data;     // the data register
  std::uint8_t control;  // the logical control value
};

constexpr std::array<LineStep, 13> kLineSteps{{
    {"D0", 0x01, 0},
    {"D1", 0x02, 0},
    {"D2", 0x04, 0},
    {"D3", 0x08, 0},
    {"D4", 0x10, 0},
    {"D5", 0x20, 0},
    {"D6", 0x40, 0},
    {"D7", 0x80, 0},
    {"select", 0x00, kSelect},
    {"C0", 0x00, kC0},
    {"C1", 0x00, kC1},
    // Raising the strobe latches the data register: a brightness command is harmless.
    {"pulse", kBrightnessBase, kPulse},
    {nullptr, 0x00, 0},
}};

}  // namespace

std::size_t LineWalkSteps() {
  return kLineSteps.size();
}

void SendLineWalkStep(std::size_t index, PortIO& port, std::int32_t base) {
  const LineStep& step = kLineSteps.at(index);
  WireWriter wire(port, base);
  // The strobe low first, so placing the byte latches nothing.
  wire.Control(0);
  wire.Data(step.data);
  wire.Control(step.control);
}

std::string LineWalkCaption(std::size_t index) {
  const LineStep& step = kLineSteps.at(index);
  std::string text = std::to_string(index + 1) + "/" + std::to_string(kLineSteps.size()) + " ";
  if (step.name == nullptr) {
    return text +
           "Every line low\n  Every pin of the cable reads low now; one that reads high "
           "is stuck high.\n";
  }
  const std::string name = step.name;
  text.append(name + " high\n  Only " + name + " is high now");
  if (name == "pulse") text.append(", with D6 (the module takes 0x40: full brightness)");
  text.append(
      ": its pin on the module reads high, every other pin low.\n"
      "  Low there: " +
      name +
      " stuck low or broken. Another pin high instead: the two are "
      "swapped.\n  A pin high at every step: stuck high.\n");
  return text;
}

}  // namespace lumeroth::wire
