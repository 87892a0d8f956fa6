#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "tests/shell/shell_rig.h"

namespace lumeroth::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::size_t kFrameBytes = 8 * 132;
const std::vector<std::uint16_t> kSwitchOff{Cmd(0x20), Cmd(0x00)};

// A running monitor that has sent one frame, with the bytes and the log taken.
struct RunningRig : ShellRig {
  explicit RunningRig(std::int16_t brightness = kFullBrightness) {
    app.main.start.brightness = brightness;
    app.main.SetResumeHook([this] { log.Add("resume hook"); });
    app.main.Form_Load();
    app.main.tmrOneSecond_Timer();
    TakeBytes();
    TakeLog();
  }
};

TEST(SleepAndResume, SwitchesOffLastBeforeTheSleepAndComesBackAsReinitializeWould) {
  RunningRig rig(4);  // started with --brightness 4

  rig.app.main.BeforeSleep();
  EXPECT_EQ(rig.TakeBytes(), kSwitchOff);
  EXPECT_FALSE(rig.display.On());

  // Ticks between the two go on drawing but put nothing on the wire.
  rig.app.main.tmrOneSecond_Timer();
  rig.app.main.tmrOneSecond_Timer();
  EXPECT_THAT(rig.TakeBytes(), IsEmpty());
  EXPECT_EQ(rig.perf.collections, 3);

  rig.app.main.AfterResume();
  // The port is found again before anything is sent to it.
  EXPECT_THAT(rig.TakeLog(), ElementsAre("wire", "resume hook", "wire"));
  std::vector<std::uint16_t> switchOn = SwitchOnBytes();
  switchOn.back() = Cmd(0x40 + 15 - 4);  // the brightness it had
  EXPECT_EQ(rig.TakeBytes(), switchOn);
  EXPECT_TRUE(rig.display.On());
  EXPECT_EQ(rig.display.Brightness(), 4);

  rig.app.main.tmrOneSecond_Timer();
  EXPECT_EQ(rig.TakeBytes().size(), kFrameBytes);
  EXPECT_THAT(rig.display.Violations(), IsEmpty());
  EXPECT_THAT(rig.boxes.boxes, IsEmpty());
}

TEST(SleepAndResume, EachEventActsOnceHoweverOftenItIsReported) {
  RunningRig rig;
  rig.app.main.AfterResume();  // no sleep announced: nothing to bring back
  EXPECT_THAT(rig.TakeBytes(), IsEmpty());

  rig.app.main.BeforeSleep();
  rig.app.main.BeforeSleep();
  EXPECT_EQ(rig.TakeBytes(), kSwitchOff);

  // Windows reports a wake-up by the user twice, the automatic resume and then this one.
  rig.app.main.AfterResume();
  rig.app.main.AfterResume();
  EXPECT_EQ(rig.TakeBytes(), SwitchOnBytes());
  EXPECT_THAT(rig.TakeLog(), ElementsAre("wire", "resume hook", "wire"));
}

// What the user did with the display before or during the sleep decides what the resume
// brings back; the sleep itself never leaves it off.
struct UserChoice {
  const char* name;
  std::function<void(frmMain&)> beforeSleep;
  std::function<void(frmMain&)> duringSleep;
  std::vector<std::uint16_t> sentOnResume;
  bool onAfterResume;
};

TEST(SleepAndResume, TheDisplayComesBackAsTheUserLeftIt) {
  const auto nothing = [](frmMain&) {};
  const auto toggle = [](frmMain& main) { main.mnuStartStop_Click(); };
  const auto toggleTwice = [](frmMain& main) {
    main.mnuStartStop_Click();
    main.mnuStartStop_Click();
  };
  const std::vector<std::uint16_t> switchOn = SwitchOnBytes();
  std::vector<std::uint16_t> reinitialize = kSwitchOff;
  reinitialize.insert(reinitialize.end(), switchOn.begin(), switchOn.end());
  const UserChoice cases[] = {
      {"switched off before the sleep", toggle, nothing, {}, false},
      {"switched on during the sleep", nothing, toggle, reinitialize, true},
      {"switched on and off during the sleep", nothing, toggleTwice, {}, false},
      {"switched off before, on during the sleep", toggle, toggle, reinitialize, true},
  };
  for (const UserChoice& c : cases) {
    SCOPED_TRACE(c.name);
    RunningRig rig;
    c.beforeSleep(rig.app.main);
    rig.app.main.BeforeSleep();
    c.duringSleep(rig.app.main);
    rig.TakeBytes();

    rig.app.main.AfterResume();
    EXPECT_EQ(rig.TakeBytes(), c.sentOnResume);
    EXPECT_EQ(rig.display.On(), c.onAfterResume);
    rig.app.main.tmrOneSecond_Timer();
    EXPECT_EQ(rig.TakeBytes().size(), c.onAfterResume ? kFrameBytes : 0u);
  }
}

TEST(SleepAndResume, ACloseDuringTheSleepEndsTheProgramAndTheResumeFindsNothingToDo) {
  RunningRig rig;
  rig.app.main.BeforeSleep();
  rig.TakeBytes();
  rig.TakeLog();

  rig.app.main.mnuExit_Click();
  EXPECT_THAT(rig.TakeBytes(), IsEmpty());  // already dark
  EXPECT_THAT(rig.TakeLog(),
              ElementsAre("PdhCloseQuery", "Shell_NotifyIconA 2", "DestroyMainWindow"));
  EXPECT_TRUE(rig.window.destroyed);

  rig.app.main.AfterResume();
  rig.app.main.BeforeSleep();
  EXPECT_THAT(rig.TakeBytes(), IsEmpty());
  EXPECT_THAT(rig.TakeLog(), IsEmpty());
}

TEST(SleepAndResume, AFailingResumeHookIsReportedAndTheDisplayStillComesBack) {
  RunningRig rig;
  rig.app.main.SetResumeHook([] { throw Failure(2, "No such file or directory"); });
  rig.app.main.BeforeSleep();
  rig.TakeBytes();

  rig.app.main.AfterResume();
  ASSERT_EQ(rig.boxes.boxes.size(), 1u);
  EXPECT_EQ(rig.boxes.boxes[0].text, "An error has occured: \r\n2 - No such file or directory");
  EXPECT_EQ(rig.TakeBytes(), SwitchOnBytes());
}

}  // namespace
}  // namespace lumeroth::test
