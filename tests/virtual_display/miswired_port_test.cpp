#include "virtual_display/miswired_port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cable_fault.h"
#include "tests/support/fake_port.h"

namespace lumeroth {
namespace {

constexpr std::int32_t kData = 0x378;
constexpr std::int32_t kControl = 0x37A;

CableFault Fault(std::string_view text) {
  std::string problem;
  const std::optional<CableFault> fault = ParseCableFault(text, problem);
  EXPECT_TRUE(fault.has_value()) << text << ": " << problem;
  return fault.value_or(CableFault{});
}

// What reaches the module for one write through a cable with `faults`.
fake::PortWrite Through(std::vector<std::string_view> faults, std::int32_t port,
                        std::uint16_t value) {
  std::vector<CableFault> parsed;
  for (const std::string_view text : faults) parsed.push_back(Fault(text));
  fake::RecordingPort module;
  MiswiredPort cable(module, parsed, kData);
  cable.DlPortWritePortUshort(port, value);
  EXPECT_EQ(module.writes.size(), 1U);
  return module.writes.empty() ? fake::PortWrite{} : module.writes.front();
}

TEST(MiswiredPortTest, EachFaultActsOnThePinsOfItsOwnRegister) {
  const struct {
    std::vector<std::string_view> faults;
    std::int32_t port;
    std::uint16_t sent;
    std::uint16_t arrives;
  } cases[] = {
      {{"D3=0"}, kData, 0xFF, 0xF7},
      {{"d3=1"}, kData, 0x00, 0x08},
      {{"D1:D2"}, kData, 0x02, 0x04},
      {{"D1:D2"}, kData, 0x06, 0x06},
      {{"D0:D7"}, kData, 0x01, 0x80},
      {{"D3=0"}, kControl, 0x05, 0x05},  // a data fault leaves the control register alone
      {{"pulse=0"}, kData, 0x5F, 0x5F},
      // The control pins carry the written value XOR 5: 0x01 is the command strobe (4).
      {{"pulse=0"}, kControl, 0x01, 0x05},
      {{"pulse=1"}, kControl, 0x05, 0x01},
      {{"select=1"}, kControl, 0x05, 0x0D},
      {{"select=0"}, kControl, 0x09, 0x01},
      {{"pulse:select"}, kControl, 0x0D, 0x01},  // data idle (8) becomes a command strobe (4)
      {{"pulse:C0"}, kControl, 0x04, 0x01},      // C0 raised (1) reaches the pulse pin
      {{"select:C1"}, kControl, 0x0D, 0x07},
      // The high byte goes to the next port, not down the cable; other ports pass.
      {{"D0=1"}, kData, 0x0100, 0x0101},
      {{"D0=1"}, 0x379, 0x0000, 0x0000},
      // Faults apply in the order given.
      {{"D0:D1", "D1=0"}, kData, 0x01, 0x00},
      {{"D1=0", "D0:D1"}, kData, 0x01, 0x02},
  };
  for (const auto& c : cases) {
    const fake::PortWrite arrived = Through(c.faults, c.port, c.sent);
    EXPECT_EQ(arrived.port, c.port);
    EXPECT_EQ(arrived.value, c.arrives) << c.faults.front() << " on port " << c.port;
  }
}

TEST(MiswiredPortTest, FaultNamesReadBackAndBadOnesSayWhatIsWrong) {
  for (const CableFault& fault : NoticeableSingleFaults()) {
    EXPECT_EQ(Fault(FaultName(fault)), fault) << FaultName(fault);
  }
  EXPECT_EQ(FaultName(Fault("PULSE:c1")), "pulse:C1");

  const struct {
    std::string_view text;
    std::string problem;
  } bad[] = {
      {"D8=0", "'D8' is not a line (D0 to D7, pulse, select, C0, C1)"},
      {"D3", "'D3' is not LINE=0, LINE=1 or LINE:LINE"},
      {"D3=2", "'D3=2': a line is stuck at 0 or 1"},
      {"D3=", "'D3=': a line is stuck at 0 or 1"},
      {"D1:pulse", "'D1:pulse': only two data lines or two control lines can be swapped"},
      {"D1:D1", "'D1:D1': a line cannot be swapped with itself"},
      {"C2=0", "'C2' is not a line (D0 to D7, pulse, select, C0, C1)"},
      {"pulse:strobe", "'strobe' is not a line (D0 to D7, pulse, select, C0, C1)"},
  };
  for (const auto& c : bad) {
    std::string problem;
    EXPECT_FALSE(ParseCableFault(c.text, problem).has_value()) << c.text;
    EXPECT_EQ(problem, c.problem);
  }
}

}  // namespace
}  // namespace lumeroth
