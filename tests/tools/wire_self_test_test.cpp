#include "tools/wire/wire_self_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/cable_fault.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_port.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::wire {
namespace {

std::set<std::string> Names(const std::vector<CableFault>& faults) {
  std::set<std::string> names;
  for (const CableFault& fault : faults) names.insert(FaultName(fault));
  return names;
}

// The faults a person following the captions is left with for what `views` shows: every
// symptom seen names it, and no pattern that looked right names it.
std::set<std::string> Diagnose(const std::vector<ModuleView>& views,
                               const std::vector<ModuleView>& correct, bool probes) {
  std::set<std::string> candidates = Names(NoticeableSingleFaults());
  const std::vector<SelfTestPattern>& patterns = SelfTestPatterns(probes);
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const std::string seen = DescribeView(views[i], correct[i]);
    std::set<std::string> named;
    bool matched = false;
    for (const Symptom& symptom : patterns[i].symptoms) {
      const std::set<std::string> names = Names(symptom.faults);
      if (views[i] == correct[i]) {
        named.insert(names.begin(), names.end());
      } else if (symptom.seen == seen) {
        EXPECT_FALSE(matched) << "two symptoms of pattern " << i << " read " << seen;
        matched = true;
        named = names;
      }
    }
    std::set<std::string> left;
    for (const std::string& name : candidates) {
      if ((views[i] == correct[i]) != named.contains(name)) left.insert(name);
    }
    EXPECT_TRUE(views[i] == correct[i] || matched)
        << "pattern " << i << ": no caption reads " << seen;
    candidates = left;
  }
  return candidates;
}

// Decodes the self-test behind every single fault: each differs from a correct cable, and a
// person following the captions is left with the fault and the ones that look exactly like it,
// which are `lookAlike`.
void ExpectFaultsNamed(bool probes, const std::set<std::set<std::string>>& lookAlike) {
  const std::vector<ModuleView> correct = SimulateSelfTest({}, probes);
  std::vector<std::pair<std::vector<ModuleView>, std::set<std::string>>> alike;
  for (const CableFault& fault : NoticeableSingleFaults()) {
    const std::vector<ModuleView> views = SimulateSelfTest({fault}, probes);
    EXPECT_NE(views, correct) << FaultName(fault) << " looks like a correct cable";
    auto same = std::find_if(alike.begin(), alike.end(),
                             [&views](const auto& entry) { return entry.first == views; });
    if (same == alike.end()) same = alike.insert(alike.end(), {views, {}});
    same->second.insert(FaultName(fault));
  }
  std::set<std::set<std::string>> found;
  for (const auto& [views, names] : alike) {
    if (names.size() > 1) found.insert(names);
    EXPECT_EQ(Diagnose(views, correct, probes), names) << *names.begin();
  }
  EXPECT_EQ(found, lookAlike);
}

// Faults that let no byte through as sent: the strobe never rises (pulse), no byte is a
// command or every byte is (select), or a stuck data line turns the switch-on (0x84) or a
// position command (0x64, 0x60) into another byte whatever is sent. No picture can tell them
// apart; a meter on the lines can.
const std::set<std::string> kBlocked{
    "D0=1", "D1=1", "D2=0", "D2=1", "D3=1",    "D4=1",    "D5=0",     "D5=1",
    "D6=0", "D6=1", "D7=0", "D7=1", "pulse=0", "pulse=1", "select=0", "select=1",
};

TEST(WireSelfTest, EveryCableFaultIsNamedByTheCaptionsOfWhatItShows) {
  // Without the probes, 20 data swaps garble the same commands, and the module never lights a
  // dot under them either.
  std::set<std::string> dark = kBlocked;
  dark.insert({"D0:D2", "D0:D5", "D0:D6", "D0:D7", "D1:D2", "D1:D5", "D1:D6",
               "D2:D3", "D2:D4", "D2:D5", "D2:D6", "D2:D7", "D3:D5", "D3:D6",
               "D3:D7", "D4:D5", "D4:D6", "D4:D7", "D5:D7", "D6:D7"});
  ExpectFaultsNamed(false, {dark});
}

TEST(WireSelfTest, TheSwapProbesTellEverySwapApart) {
  ExpectFaultsNamed(true, {kBlocked});
}

TEST(WireSelfTest, ACorrectModuleShowsWhatTheCaptionsSay) {
  const std::vector<ModuleView> correct = SimulateSelfTest({});
  ASSERT_EQ(correct.size(), SelfTestPatterns().size());
  const auto lit = [](const ModuleView& view) {
    return std::count(view.dots.Pixels().begin(), view.dots.Pixels().end(), 1);
  };
  EXPECT_EQ(lit(correct[0]), 128 * 64);
  EXPECT_EQ(correct[0].brightness, 15);
  EXPECT_EQ(lit(correct[1]), 0);
  for (int line = 0; line < 8; ++line) {
    const ModuleView& view = correct[static_cast<std::size_t>(2 + line)];
    EXPECT_EQ(lit(view), 128 * 8) << "D" << line;
    for (int band = 0; band < 8; ++band) EXPECT_TRUE(view.dots.Get(77, band * 8 + line));
  }
  // Block (row 2, column 5): its frame's left edge at x = 80, its digits 2 and 5 inside.
  const ModuleView& blocks = correct[10];
  for (int y = 16; y < 24; ++y) EXPECT_TRUE(blocks.dots.Get(80, y));
  EXPECT_TRUE(blocks.dots.Get(84, 17) && blocks.dots.Get(86, 17) && !blocks.dots.Get(84, 18));
  EXPECT_TRUE(blocks.dots.Get(89, 17) && blocks.dots.Get(89, 19) && !blocks.dots.Get(91, 18));
  for (const auto& [index, level] : {std::pair{12, 15}, {13, 10}, {14, 5}, {15, 0}}) {
    EXPECT_EQ(correct[static_cast<std::size_t>(index)].brightness, level);
    EXPECT_EQ(lit(correct[static_cast<std::size_t>(index)]), 128 * 64);
  }
  // The patterns for a cable with the strobe or select elsewhere leave it blank.
  for (const std::size_t index : {16U, 17U, 18U, 19U}) EXPECT_EQ(lit(correct[index]), 0) << index;

  const std::string caption = Caption(5);
  EXPECT_TRUE(caption.starts_with("6/20 Data line D3 alone\n  A correctly wired module shows "));
  EXPECT_NE(caption.find("    lines in rows 0, 16, 32, 48: D0:D3\n"), std::string::npos);
}

TEST(WireSelfTest, ACorrectModuleIsSentOnlyCommandsItKnows) {
  // The patterns for other cables reach a correctly wired module as brightness commands at
  // most, never as a byte it does not know.
  VirtualDisplay module(0x378);
  fake::FakeClock clock;
  for (std::size_t i = 0; i < SelfTestPatterns().size(); ++i) {
    SendSelfTestPattern(i, module, 0x378, clock);
  }
  for (const std::string& violation : module.Violations()) {
    EXPECT_EQ(violation.find("unknown command"), std::string::npos) << violation;
  }
  EXPECT_FALSE(module.On());
  // The 1 ms pause after every initialisation start, those for other cables too.
  EXPECT_EQ(clock.sleeps.size(), 22U);
}

TEST(WireSelfTest, TheLineWalkHoldsEachLineHighAlone) {
  // The levels on the pins after each step: the data register, and the logical control value.
  std::vector<std::pair<int, int>> levels;
  fake::RecordingPort port;
  for (std::size_t i = 0; i < LineWalkSteps(); ++i) {
    SendLineWalkStep(i, port, 0x278);
    std::pair<int, int> now{-1, -1};
    for (const fake::PortWrite& write : port.writes) {
      if (write.port == 0x278) now.first = write.value;
      if (write.port == 0x27A) now.second = write.value ^ 5;
    }
    levels.push_back(now);
  }
  const std::vector<std::pair<int, int>> expected{
      {0x01, 0}, {0x02, 0}, {0x04, 0}, {0x08, 0}, {0x10, 0}, {0x20, 0}, {0x40, 0},
      {0x80, 0}, {0, 8},    {0, 1},    {0, 2},    {0x40, 4}, {0, 0},
  };
  EXPECT_EQ(levels, expected);
  EXPECT_TRUE(LineWalkCaption(3).starts_with("4/13 D3 high\n  Only D3 is high now"));
}

}  // namespace
}  // namespace lumeroth::wire
