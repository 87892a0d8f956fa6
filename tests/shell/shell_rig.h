// The whole application wired to headless fakes, with one log that shows the order of the
// calls the program makes across them and a virtual display module on the port.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "shell/application.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/fake_perf_data.h"
#include "tests/support/fake_toolkit.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::test {

// Feeds the virtual display; marks each run of port writes in the log as one "wire" entry.
class LoggingPort : public PortIO {
 public:
  LoggingPort(VirtualDisplay& display, fake::CallLog& log) : display_(display), log_(log) {}
  void DlPortWritePortUshort(std::int32_t port, std::uint16_t value) override {
    if (log_.entries.empty() || log_.entries.back() != "wire") log_.Add("wire");
    ++writes;
    if (failing || writes == failAt) throw Failure(2, "No such file or directory");
    display_.DlPortWritePortUshort(port, value);
  }
  bool failing = false;
  std::size_t writes = 0;
  std::size_t failAt = 0;  // the one write (counted from 1) that fails; 0 for none

 private:
  VirtualDisplay& display_;
  fake::CallLog& log_;
};

class LoggingBoxes : public fake::RecordingMessageBoxes {
 public:
  explicit LoggingBoxes(fake::CallLog& log) : log_(log) {}
  void Show(std::string_view text, std::string_view title, MessageButtons buttons,
            MessageIcon icon) override {
    log_.Add("box " + std::string(title));
    RecordingMessageBoxes::Show(text, title, buttons, icon);
  }

 private:
  fake::CallLog& log_;
};

class LoggingPerf : public fake::FakePerfData {
 public:
  explicit LoggingPerf(fake::CallLog& log) : log_(log) {
    values[kCPUCounterPath] = 12.5;
    values[kMemCounterPath] = 300000000.0;
  }
  std::int32_t PdhVbOpenQuery(std::int32_t& hQuery) override {
    log_.Add("PdhVbOpenQuery");
    return FakePerfData::PdhVbOpenQuery(hQuery);
  }
  std::int32_t PdhCloseQuery(std::int32_t hQuery) override {
    log_.Add("PdhCloseQuery");
    return FakePerfData::PdhCloseQuery(hQuery);
  }

 private:
  fake::CallLog& log_;
};

// A clock whose reading can be made to fail, so a tick meets a failure.
class TestClock : public fake::FakeClock {
 public:
  LocalTime GetLocalTime() override {
    if (failure) throw *failure;
    return FakeClock::GetLocalTime();
  }
  std::optional<Failure> failure;
};

// A folder holding a small but valid font.dat (the digit 1 only). Tests run in parallel
// processes that all read this file, so it is never rewritten in place: a missing or stale
// one is written under a name of its own and renamed over it, and where another process got
// there first (Windows refuses to replace a file someone has open) its copy is as good.
inline std::string FontFolder() {
  static const std::string kFont =
      "@49\r\n00100\r\n01100\r\n00100\r\n00100\r\n00100\r\n00100\r\n01110\r\n";
  const std::filesystem::path folder =
      std::filesystem::path(testing::TempDir()) / "lumeroth_shell_font";
  const std::filesystem::path font = folder / "font.dat";
  std::filesystem::create_directories(folder);
  std::ifstream existing(font, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(existing), {}};
  existing.close();
  if (text != kFont) {
    const std::filesystem::path partial =
        folder / ("font.dat." + std::to_string(std::random_device{}()));
    std::ofstream(partial, std::ios::binary) << kFont;
    std::error_code error;
    std::filesystem::rename(partial, font, error);
    if (error) std::filesystem::remove(partial, error);
  }
  return folder.string();
}

struct RigOptions {
  bool previousInstance = false;
  ProgramVersion version{1, 0, 0};
  std::string appPath = FontFolder();
  std::int32_t timerMaximum = 0x7FFFFFFF;
  std::int32_t dpi = 96;
};

struct ShellRig {
  explicit ShellRig(const RigOptions& options = {})
      : timer(&log, options.timerMaximum),
        instance(options.previousInstance, &log),
        environment(options.appPath, options.version, &log),
        window(&log, 0x00010203, options.dpi) {}

  // Everything the log has recorded since the last call, and a fresh start for the next.
  std::vector<std::string> TakeLog() {
    std::vector<std::string> taken = std::move(log.entries);
    log.entries.clear();
    return taken;
  }
  // Port writes since the last call, as the module latched them.
  std::vector<std::uint16_t> TakeBytes() {
    std::vector<std::uint16_t> taken = display.Bytes();
    display.ClearBytes();
    return taken;
  }

  fake::CallLog log;
  VirtualDisplay display;
  LoggingPort port{display, log};
  LoggingBoxes boxes{log};
  TestClock clock;
  LoggingPerf perf{log};
  fake::FakeTimer timer;
  fake::RecordingNotifyIcon notifyIcon{&log};
  fake::FakePopupMenu popupMenu{&log};
  fake::FakeDialogToolkit dialogs{&log};
  fake::FakeIconHandles iconHandles;
  fake::FakeInstanceCheck instance;
  fake::FakeEnvironment environment;
  fake::RecordingShellOpen shellOpen{&log};
  fake::FakeMainWindow window;
  Application app{{port, boxes, clock, perf, timer, notifyIcon, popupMenu, dialogs, iconHandles,
                   instance, environment, shellOpen, window}};
};

// The command byte c and the data byte d as the virtual display reports them.
inline std::uint16_t Cmd(int c) {
  return static_cast<std::uint16_t>(c);
}
inline std::uint16_t Data(int d) {
  return static_cast<std::uint16_t>(0x100 | d);
}

// The initialisation sequence followed by the brightness command for level 15.
inline std::vector<std::uint16_t> SwitchOnBytes() {
  std::vector<std::uint16_t> bytes{Cmd(0x5F)};
  for (int i = 0; i < 16; ++i) {
    bytes.push_back(Cmd(0x62));
    bytes.push_back(Cmd(i));
    bytes.push_back(Data(0xFF));
  }
  bytes.insert(bytes.end(), {Cmd(0x24), Cmd(0x40), Cmd(0x84), Cmd(0x40)});
  return bytes;
}

}  // namespace lumeroth::test
