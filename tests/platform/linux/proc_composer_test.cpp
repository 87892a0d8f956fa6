#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "graphics/vfd_text.h"
#include "monitor/system_info.h"
#include "platform/linux/proc_perf_data.h"
#include "tests/monitor/monitor_rig.h"

namespace lumeroth {
namespace {

using test::Band;
using test::TextsAt;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The Linux counters behind the composer: the first tick has only one sample of the processor,
// so it shows 0.00%; the next shows the share between the two collections.
TEST(ScreenComposer, FirstTickOnProcDataShowsZeroThenTheMeasuredLoad) {
  std::string stat = "cpu  0 0 0 0 0 0 0 0\ncpu0 100 0 100 800 0 0 0 0\n";
  const std::string meminfo = "MemTotal: 1000000 kB\nMemAvailable: 292969 kB\n";
  linux_platform::ProcPerfData proc("/fixture", [&](const std::string& path, std::string& text) {
    text = path == "/fixture/stat" ? stat : meminfo;
    return true;
  });
  test::BareMonitor bare(proc);
  modNoritakeVFD& vfd = bare.vfd;
  modSystemInfo& info = bare.info;
  const test::RecordingTray& tray = bare.tray;
  LoadFont(LUMEROTH_FONT_PATH, info.FontTable, 5, 7);
  info.OpenCounters();

  info.RefreshScreen();
  EXPECT_EQ(info.CPUHistory.back(), 0);
  const PixelBuffer idle = TextsAt(info.FontTable, {{"CPU: ", 28, 48}, {"0.00%", 68, 48}});
  EXPECT_EQ(Band(vfd.DisplayBuffer, 48, 54), Band(idle, 48, 54));
  EXPECT_THAT(tray.levels, IsEmpty());

  stat = "cpu  0 0 0 0 0 0 0 0\ncpu0 150 0 150 900 0 0 0 0\n";  // 100 busy of 200
  info.RefreshScreen();
  EXPECT_EQ(info.CPUHistory.back(), 50);
  EXPECT_THAT(tray.levels, ElementsAre(2));
  // 292969 kB = 300,000,256 bytes.
  const PixelBuffer busy =
      TextsAt(info.FontTable,
              {{"CPU: ", 28, 48}, {"50.00%", 62, 48}, {"Mem: ", 24, 56}, {"286.10Mb", 54, 56}});
  EXPECT_EQ(Band(vfd.DisplayBuffer, 47, 63), Band(busy, 47, 63));
}

}  // namespace
}  // namespace lumeroth
