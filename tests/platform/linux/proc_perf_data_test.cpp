/*
 * Checks the processor and memory counters that answer PDH-style calls from /proc/stat and
 * /proc/meminfo. The parsers and the busy-share arithmetic are tested on fixed text first; then
 * ProcPerfData reads from FixtureProc, whose texts a test swaps between collections to make time
 * pass. The order is open a query, add counters, collect, read. Reading uses stored samples:
 * processor time needs two good collections in a row, memory one. The final tests use scratch
 * files and the machine's own /proc for the kept-open reader and heap use.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "platform/linux/proc_perf_data.h"
#include "tests/support/alloc_counter.h"

namespace lumeroth::linux_platform {
namespace {

constexpr char kCPU0[] = "\\Processor(0)\\% Processor Time";
constexpr char kMemory[] = "\\Memory\\Available Bytes";

// Four processors, with the interrupt lines that follow them on a real machine.
constexpr char kStat[] =
    "cpu  4705 356 584 3699 23 23 0 0 0 0\n"
    "cpu0 1393 280 290 896 3 17 0 0 0 0\n"
    "cpu1 1177 14 102 925 12 2 0 0 0 0\n"
    "cpu2 1080 36 92 938 4 2 0 0 0 0\n"
    "cpu3 1055 26 100 940 4 2 0 0 0 0\n"
    "intr 114930548 113199788 3 0 5 263 0 4 [...]\n"
    "ctxt 1990473\n"
    "btime 1062191376\n"
    "processes 2915\n";

// The available memory of 292969 kB is 300,000,256 bytes, the value the counter tests below
// expect.
constexpr char kMeminfo[] =
    "MemTotal:        1031016 kB\n"
    "MemFree:           13548 kB\n"
    "MemAvailable:     292969 kB\n"
    "Buffers:           55156 kB\n";

// Takes the fields in the order of a cpu line. The last four default to 0, which is also how the
// parser fills in fields that a short line leaves out.
CpuTimes Times(std::uint64_t user, std::uint64_t nice, std::uint64_t system, std::uint64_t idle,
               std::uint64_t iowait = 0, std::uint64_t irq = 0, std::uint64_t softirq = 0,
               std::uint64_t steal = 0) {
  return CpuTimes{{user, nice, system, idle, iowait, irq, softirq, steal}};
}

TEST(ProcStat, ParsesTheLineOfTheRequestedProcessorOnly) {
  // The line has ten numbers but only eight are kept. The last two are guest times, which Linux
  // already includes in user and nice, so adding them would count that time twice.
  EXPECT_EQ(ParseCpuTimes(kStat, 0), Times(1393, 280, 290, 896, 3, 17, 0, 0));
  EXPECT_EQ(ParseCpuTimes(kStat, 1), Times(1177, 14, 102, 925, 12, 2, 0, 0));
  EXPECT_EQ(ParseCpuTimes(kStat, 3), Times(1055, 26, 100, 940, 4, 2, 0, 0));
  EXPECT_FALSE(ParseCpuTimes(kStat, 4).has_value());
  // cpu1 is not cpu10, and the total line is no processor.
  EXPECT_EQ(ParseCpuTimes("cpu  9 9 9 9\ncpu10 5 5 5 5\ncpu1 1 2 3 4\n", 1), Times(1, 2, 3, 4));
  EXPECT_FALSE(ParseCpuTimes("cpu  9 9 9 9\n", 0).has_value());
}

TEST(ProcStat, MissingShortOrMalformedTextGivesNothing) {
  // One bad field rejects the whole line: "1 2 x 4" must not come back as a sample holding just 1
  // and 2. The same goes for a number too big for 64 bits, which must not be clipped or wrapped.
  const char* bad[] = {
      "",
      "cpu0",
      "cpu0 1 2 3\n",                          // fewer than user, nice, system, idle
      "cpu0 1 2 x 4\n",                        // not a number
      "cpu0 1 -2 3 4\n",                       // no signs
      "cpu0 99999999999999999999999 2 3 4\n",  // beyond 64 bits
      "garbage\n\n\n",
  };
  for (const char* text : bad) EXPECT_FALSE(ParseCpuTimes(text, 0).has_value()) << text;
  // An old kernel with only the first four fields: the rest count as 0.
  EXPECT_EQ(ParseCpuTimes("cpu0 1 2 3 4", 0), Times(1, 2, 3, 4));
}

TEST(ProcStat, BusyShareBetweenTwoSamples) {
  struct Case {
    CpuTimes earlier;
    CpuTimes later;
    double percent;
  };
  // The share is busy ticks over all ticks between the samples. In the first case user and system
  // each grow by 50 and idle by 100, so 100 of 200 is 50%. In the case where idle falls from 9000
  // to 10, idle counts as 0 and the 200 busy ticks make 100%. When no ticks passed the total is 0,
  // and the result is 0 instead of a division by zero.
  const Case cases[] = {
      {Times(100, 0, 100, 800), Times(150, 0, 150, 900), 50.0},
      // iowait is idle time; irq, softirq and steal are busy.
      {Times(0, 0, 0, 0), Times(10, 0, 0, 40, 50), 10.0},
      {Times(0, 0, 0, 0), Times(0, 0, 0, 50, 0, 10, 20, 20), 50.0},
      {Times(0, 0, 0, 0), Times(25, 25, 25, 25), 75.0},
      // No time passed.
      {Times(5, 5, 5, 5), Times(5, 5, 5, 5), 0.0},
      // A counter reset: fields that went backwards count as no time, never as negative or
      // as a wrap-around to a huge value.
      {Times(1000, 0, 1000, 9000), Times(10, 0, 10, 9100), 0.0},
      {Times(1000, 0, 1000, 9000), Times(1100, 0, 1100, 10), 100.0},
      {Times(500, 0, 500, 500), Times(0, 0, 0, 0), 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(BusyPercent(c.earlier, c.later), c.percent);
  }
}

// Tick counts too large for a double to hold exactly must not round the share past 100.
TEST(ProcStat, BusyShareOfHugeCountsStaysWithinAHundred) {
  // A hundred times 6666666666666667 lies beyond 2^53, where a double can no longer hold every
  // whole number. Multiplying before dividing can therefore round the quotient to slightly more
  // than 100.
  const CpuTimes zero = Times(0, 0, 0, 0);
  EXPECT_EQ(BusyPercent(zero, Times(6666666666666667, 0, 0, 0)), 100.0);
  EXPECT_LE(BusyPercent(zero, Times(6666666666666667, 3, 0, 1)), 100.0);
}

TEST(ProcMeminfo, MemAvailableInBytes) {
  EXPECT_EQ(ParseMemAvailableBytes(kMeminfo), 292969ull * 1024);
  // 17179869184 kB is 2^34, too big for 32 bits even before the conversion to bytes.
  EXPECT_EQ(ParseMemAvailableBytes("MemAvailable: 17179869184 kB\n"), 17179869184ull * 1024);
  // The line must be a number followed by exactly "kB", since reading "12 MB" as 12 kB would be
  // silently wrong. The last entry is 2^54 kB, which is 2^64 bytes, one more than 64 bits can
  // hold.
  const char* bad[] = {
      "MemTotal: 1031016 kB\nMemFree: 13548 kB\n",  // a kernel without MemAvailable
      "",
      "MemAvailable:\n",
      "MemAvailable: lots kB\n",
      "MemAvailable: 12 kB extra\n",
      "MemAvailable: 12 MB\n",
      "MemAvailableX: 12 kB\n",
      "MemAvailable: 18014398509481984 kB\n",  // bytes beyond 64 bits
  };
  for (const char* text : bad) EXPECT_FALSE(ParseMemAvailableBytes(text).has_value()) << text;
}

// /proc as fixture text; a file that is not listed cannot be read.
struct FixtureProc {
  std::map<std::string, std::string> files{{"/proc/stat", kStat}, {"/proc/meminfo", kMeminfo}};
  // Counts attempts for each path, including those for files that are not there.
  std::map<std::string, int> reads;
  // The returned function keeps a pointer to this object, so the fixture must outlive the
  // ProcPerfData using it. In return, a change to files is seen at the next collection.
  FileReader Reader() {
    return [this](const std::string& path, std::string& text) {
      ++reads[path];
      const auto file = files.find(path);
      if (file == files.end()) {
        // Emptied on failure, as the kept-open reader does, so that old text is not taken for new.
        text.clear();
        return false;
      }
      text = file->second;
      return true;
    };
  }
};

TEST(ProcPerfData, ProcessorTimeNeedsTwoCollectionsAndMemoryOne) {
  FixtureProc proc;
  ProcPerfData perf("/proc", proc.Reader());
  std::int32_t hQuery = 0, hCPU = 0, hMem = 0, status = 0;
  EXPECT_EQ(perf.PdhVbOpenQuery(hQuery), pdh_status::kSuccess);
  EXPECT_EQ(perf.PdhVbAddCounter(hQuery, kCPU0, hCPU), pdh_status::kSuccess);
  EXPECT_EQ(perf.PdhVbAddCounter(hQuery, kMemory, hMem), pdh_status::kSuccess);
  EXPECT_NE(hCPU, hMem);

  // Before any collection neither has data.
  EXPECT_EQ(perf.PdhVbGetDoubleCounterValue(hMem, status), 0.0);
  // A value of 0.0 is also a valid reading, so only the status tells a caller that there is no
  // data yet.
  EXPECT_EQ(status, pdh_status::kCStatusInvalidData);

  EXPECT_EQ(perf.PdhCollectQueryData(hQuery), pdh_status::kSuccess);
  // One sample gives only totals since start-up; a share of time needs a second one to subtract
  // from.
  EXPECT_EQ(perf.PdhVbGetDoubleCounterValue(hCPU, status), 0.0);
  EXPECT_EQ(status, pdh_status::kCStatusInvalidData);
  EXPECT_EQ(perf.PdhVbGetDoubleCounterValue(hMem, status), 300000256.0);
  EXPECT_EQ(status, pdh_status::kSuccess);

  // cpu0 moves on by 100 busy and 300 idle ticks; other processors are not looked at.
  proc.files["/proc/stat"] = "cpu  0 0 0 0\ncpu0 1443 280 340 1196 3 17 0 0 0 0\ncpu1 9999 0 0 0\n";
  proc.files["/proc/meminfo"] = "MemAvailable: 1024 kB\n";
  perf.PdhCollectQueryData(hQuery);
  // User and system each grew by 50 and idle by 300, so the share is 100 / 400 = 25%.
  EXPECT_DOUBLE_EQ(perf.PdhVbGetDoubleCounterValue(hCPU, status), 25.0);
  EXPECT_EQ(status, pdh_status::kSuccess);
  EXPECT_EQ(perf.PdhVbGetDoubleCounterValue(hMem, status), 1048576.0);
  // Reads come from the samples; they do not collect.
  EXPECT_DOUBLE_EQ(perf.PdhVbGetDoubleCounterValue(hCPU, status), 25.0);
  // Two collections and several value reads made only two reads of each file.
  EXPECT_EQ(proc.reads["/proc/stat"], 2);
  EXPECT_EQ(proc.reads["/proc/meminfo"], 2);
}

TEST(ProcPerfData, ProcessorInstanceNMapsToCpuN) {
  FixtureProc proc;
  ProcPerfData perf("/proc", proc.Reader());
  std::int32_t hQuery = 0, hCPU = 0, status = 0;
  perf.PdhVbOpenQuery(hQuery);
  ASSERT_EQ(perf.PdhVbAddCounter(hQuery, "\\Processor(2)\\% Processor Time", hCPU),
            pdh_status::kSuccess);
  perf.PdhCollectQueryData(hQuery);
  // Only the user time of cpu2 grew, by 100 ticks, so the result is 100%. Its line now comes
  // first, and the cpu0 line went backwards, so picking a line by position or using cpu0 would
  // give another result.
  proc.files["/proc/stat"] = "cpu2 1180 36 92 938 4 2 0 0 0 0\ncpu0 0 0 0 0\n";
  perf.PdhCollectQueryData(hQuery);
  EXPECT_DOUBLE_EQ(perf.PdhVbGetDoubleCounterValue(hCPU, status), 100.0);
}

TEST(ProcPerfData, UnknownPathsFailToAddAndTheirHandleReadsZero) {
  FixtureProc proc;
  ProcPerfData perf("/proc", proc.Reader());
  std::int32_t hQuery = 0, status = 0;
  perf.PdhVbOpenQuery(hQuery);
  // There is no reading for the total, for a missing or negative number, or for other counters.
  // The last instance number does not fit in 32 bits and must be refused, not wrapped to some
  // other processor.
  const char* unknown[] = {"\\Processor(_Total)\\% Processor Time",
                           "\\Processor(-1)\\% Processor Time",
                           "\\Processor()\\% Processor Time",
                           "\\Processor(0)\\% User Time",
                           "\\Memory\\Committed Bytes",
                           "",
                           "\\Processor(99999999999)\\% Processor Time"};
  for (const char* path : unknown) {
    // The odd starting value shows that a failed add leaves the caller's handle untouched.
    std::int32_t hCounter = -7;
    EXPECT_NE(perf.PdhVbAddCounter(hQuery, path, hCounter), pdh_status::kSuccess) << path;
    EXPECT_EQ(hCounter, -7) << path;
  }
  // This caller ignores the failed add and goes on with the 0 it started with. Reading then has to
  // give 0.0 with an invalid-handle status, not the value of some other counter.
  std::int32_t hCounter = 0;
  perf.PdhVbAddCounter(hQuery, "\\Memory\\Committed Bytes", hCounter);
  perf.PdhCollectQueryData(hQuery);
  EXPECT_EQ(perf.PdhVbGetDoubleCounterValue(hCounter, status), 0.0);
  EXPECT_EQ(status, pdh_status::kInvalidHandle);
  // Counter paths are not case-sensitive.
  EXPECT_EQ(perf.PdhVbAddCounter(hQuery, "\\memory\\available bytes", hCounter),
            pdh_status::kSuccess);
  // Nor can a counter join a query that was never opened.
  std::int32_t untouched = -7;
  EXPECT_EQ(perf.PdhVbAddCounter(0, kMemory, untouched), pdh_status::kInvalidHandle);
  EXPECT_EQ(untouched, -7);
}

TEST(ProcPerfData, UnreadableOrMalformedFilesReadAsZeroUntilTwoGoodCollections) {
  FixtureProc proc;
  proc.files.clear();  // no /proc at all
  ProcPerfData perf("/proc", proc.Reader());
  std::int32_t hQuery = 0, hCPU = 0, hMem = 0, status = 0;
  perf.PdhVbOpenQuery(hQuery);
  perf.PdhVbAddCounter(hQuery, kCPU0, hCPU);
  perf.PdhVbAddCounter(hQuery, kMemory, hMem);
  // Repeated failures must not add up to two samples.
  for (int i = 0; i < 3; ++i) perf.PdhCollectQueryData(hQuery);
  EXPECT_EQ(perf.PdhVbGetDoubleCounterValue(hCPU, status), 0.0);
  EXPECT_EQ(status, pdh_status::kCStatusInvalidData);
  EXPECT_EQ(perf.PdhVbGetDoubleCounterValue(hMem, status), 0.0);
  EXPECT_EQ(status, pdh_status::kCStatusInvalidData);

  proc.files["/proc/stat"] = "cpu0 1 2";  // short
  proc.files["/proc/meminfo"] = "MemTotal: 1 kB\n";
  perf.PdhCollectQueryData(hQuery);
  EXPECT_EQ(perf.PdhVbGetDoubleCounterValue(hCPU, status), 0.0);
  EXPECT_EQ(perf.PdhVbGetDoubleCounterValue(hMem, status), 0.0);

  // The first good sample still has no partner; the second gives a value.
  proc.files["/proc/stat"] = "cpu0 0 0 0 100\n";
  perf.PdhCollectQueryData(hQuery);
  EXPECT_EQ(perf.PdhVbGetDoubleCounterValue(hCPU, status), 0.0);
  EXPECT_EQ(status, pdh_status::kCStatusInvalidData);
  // User grows by 30 and idle by 70, so the share is 30 of 100.
  proc.files["/proc/stat"] = "cpu0 30 0 0 170\n";
  perf.PdhCollectQueryData(hQuery);
  EXPECT_DOUBLE_EQ(perf.PdhVbGetDoubleCounterValue(hCPU, status), 30.0);
  EXPECT_EQ(status, pdh_status::kSuccess);

  // A gap in the middle: the value again needs two collections in a row.
  proc.files.erase("/proc/stat");
  // The failed collection drops the processor's samples. Keeping them would show a stale load, or
  // later a share spread across the gap.
  perf.PdhCollectQueryData(hQuery);
  EXPECT_EQ(perf.PdhVbGetDoubleCounterValue(hCPU, status), 0.0);
  EXPECT_EQ(status, pdh_status::kCStatusInvalidData);
}

TEST(ProcPerfData, RemovedCountersAndClosedQueriesAreInvalidHandles) {
  FixtureProc proc;
  ProcPerfData perf("/proc", proc.Reader());
  std::int32_t hQuery = 0, hCPU = 0, hMem = 0, status = 0;
  perf.PdhVbOpenQuery(hQuery);
  perf.PdhVbAddCounter(hQuery, kCPU0, hCPU);
  perf.PdhVbAddCounter(hQuery, kMemory, hMem);
  perf.PdhCollectQueryData(hQuery);

  EXPECT_EQ(perf.PdhVbGetDoubleCounterValue(0, status), 0.0);
  EXPECT_EQ(status, pdh_status::kInvalidHandle);

  EXPECT_EQ(perf.PdhRemoveCounter(hCPU), pdh_status::kSuccess);
  EXPECT_EQ(perf.PdhRemoveCounter(hCPU), pdh_status::kInvalidHandle);
  EXPECT_EQ(perf.PdhVbGetDoubleCounterValue(hCPU, status), 0.0);
  EXPECT_EQ(status, pdh_status::kInvalidHandle);
  // Removing one counter leaves the other in the query with its sample intact.
  EXPECT_EQ(perf.PdhVbGetDoubleCounterValue(hMem, status), 300000256.0);

  // Closing the query takes its remaining counters with it, so the memory handle is invalid from
  // here on although it was not removed by itself.
  EXPECT_EQ(perf.PdhCloseQuery(hQuery), pdh_status::kSuccess);
  EXPECT_EQ(perf.PdhCollectQueryData(hQuery), pdh_status::kInvalidHandle);
  EXPECT_EQ(perf.PdhVbGetDoubleCounterValue(hMem, status), 0.0);
  EXPECT_EQ(status, pdh_status::kInvalidHandle);
  EXPECT_EQ(perf.PdhCloseQuery(hQuery), pdh_status::kInvalidHandle);
  EXPECT_EQ(perf.PdhCloseQuery(0), pdh_status::kInvalidHandle);
}

// Gives each test a real folder that stands in for /proc, created before it and deleted after it.
// The process id in the name keeps parallel runs apart.
class ProcDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::path(::testing::TempDir()) /
            ("lumeroth_proc_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  // Truncates and rewrites the existing file instead of replacing it, so a reader that already
  // holds it open sees the new text. Writing a new file and renaming it over the old one would
  // leave that reader with the old content.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(root_ / name, std::ios::binary) << text;
  }
  std::filesystem::path root_;
};

TEST_F(ProcDirectory, TheKeptOpenReaderOpensOnceAndReadsAgainFromTheStart) {
  const FileReader reader = KeptOpenReader();
  // Starts with text in it, to show that a failed read empties the string.
  std::string text = "left over";
  EXPECT_FALSE(reader((root_ / "missing").string(), text));
  EXPECT_TRUE(text.empty());

  // Long enough that a reader which stops after one small block would return only part of it. The
  // short text written next checks the opposite: nothing of the earlier 40000 bytes may remain.
  std::string big(40000, 'x');
  Write("stat", big);
  ASSERT_TRUE(reader((root_ / "stat").string(), text));
  EXPECT_EQ(text, big);
  Write("stat", "shorter now\n");  // rewritten in place, as /proc files are
  ASSERT_TRUE(reader((root_ / "stat").string(), text));
  EXPECT_EQ(text, "shorter now\n");
  // Still read once its name is gone: the reader holds the file open.
  std::filesystem::remove(root_ / "stat");
  ASSERT_TRUE(reader((root_ / "stat").string(), text));
  EXPECT_EQ(text, "shorter now\n");
}

TEST_F(ProcDirectory, CollectionAfterTheFirstMakesNoHeapAllocation) {
  Write("stat", kStat);
  Write("meminfo", kMeminfo);
  ProcPerfData perf(root_.string());
  std::int32_t hQuery = 0, hCPU = 0, hMem = 0, status = 0;
  perf.PdhVbOpenQuery(hQuery);
  perf.PdhVbAddCounter(hQuery, kCPU0, hCPU);
  perf.PdhVbAddCounter(hQuery, kMemory, hMem);
  // The first collection opens the files and grows the buffers, so it may allocate and is kept out
  // of the count below.
  perf.PdhCollectQueryData(hQuery);

  const test::AllocationScope scope;
  for (int i = 0; i < 3; ++i) {
    perf.PdhCollectQueryData(hQuery);
    perf.PdhVbGetDoubleCounterValue(hCPU, status);
    perf.PdhVbGetDoubleCounterValue(hMem, status);
  }
  EXPECT_EQ(scope.Count(), 0u);
  EXPECT_EQ(perf.PdhVbGetDoubleCounterValue(hMem, status), 300000256.0);
}

TEST(ProcPerfData, ThisMachinesProcessorAndMemory) {
  std::string probe;
  const FileReader read = KeptOpenReader();
  // Without a readable cpu0 line the counter could not give a value, which says nothing about the
  // code, so the test is skipped.
  if (!read("/proc/stat", probe) || !ParseCpuTimes(probe, 0)) {
    GTEST_SKIP() << "no /proc/stat with a cpu0 line here";
  }
  ProcPerfData perf;
  std::int32_t hQuery = 0, hCPU = 0, hMem = 0, status = 0;
  perf.PdhVbOpenQuery(hQuery);
  perf.PdhVbAddCounter(hQuery, kCPU0, hCPU);
  perf.PdhVbAddCounter(hQuery, kMemory, hMem);
  perf.PdhCollectQueryData(hQuery);
  // The kernel counts in ticks, commonly 10 ms each, so the pause lets a few of them pass between
  // the samples.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  perf.PdhCollectQueryData(hQuery);
  const double cpu = perf.PdhVbGetDoubleCounterValue(hCPU, status);
  EXPECT_EQ(status, pdh_status::kSuccess);
  // The real load is unknown, so only its range can be checked.
  EXPECT_GE(cpu, 0.0);
  EXPECT_LE(cpu, 100.0);
  // The comma makes the read fill probe before probe is parsed. If the file cannot be read or has
  // no MemAvailable line, parsing gives nothing and the memory check is left out.
  if (ParseMemAvailableBytes((read("/proc/meminfo", probe), probe))) {
    EXPECT_GT(perf.PdhVbGetDoubleCounterValue(hMem, status), 0.0);
    EXPECT_EQ(status, pdh_status::kSuccess);
  }
}

}  // namespace
}  // namespace lumeroth::linux_platform
