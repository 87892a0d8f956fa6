/*
 * Sends port writes through real libraries loaded by DlPortIO and checks what arrives, where the
 * libraries are looked for and how a failed load is described. The driver tests use a recording
 * library that writes each call to a text file, which is read back once the port layer has ended,
 * and in one test replayed into a software display. The rest take missing, unsuitable or system
 * libraries and check the error number and text.
 */
#include "platform/windows/dlportio.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "display/noritake_vfd.h"
#include "platform/failure.h"
#include "platform/windows/system_library.h"
#include "platform/windows/windows_environment.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_message_boxes.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::windows_platform {
namespace {

// The recording driver (tests/platform/windows/driver) lies beside this program as
// dlportio.dll and writes its calls where LUMEROTH_DLPORTIO_RECORD says.
class RecordingDriver : public ::testing::Test {
 protected:
  // Each test has a record file named after itself. An old one is removed first, because the
  // record is added to across loads of the driver and lines from an earlier run would stay in
  // front.
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    record_ = std::filesystem::path(::testing::TempDir()) /
              (std::string("lumeroth_dlportio_") + test->name() + ".txt");
    std::filesystem::remove(record_);
    SetEnvironmentVariableA("LUMEROTH_DLPORTIO_RECORD", record_.string().c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableA("LUMEROTH_DLPORTIO_RECORD", nullptr);
    std::filesystem::remove(record_);
  }
  std::string Recorded() const {
    // Read as binary, so that the line ends are compared as they were written. Without a file the
    // text is empty.
    std::ifstream in(record_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path record_;
};

// Makes one write that is expected to fail and hands back its Failure for the caller to examine.
// If the write succeeds the test is marked as failed, and the empty Failure lets the caller's
// checks run on.
Failure WriteFailure(DlPortIO& port) {
  try {
    port.DlPortWritePortUshort(0x37A, 0x05);
  } catch (const Failure& failure) {
    return failure;
  }
  ADD_FAILURE() << "the write did not fail";
  return Failure(0, "");
}

TEST_F(RecordingDriver, EachWriteReachesTheDriverInOrderThroughItsOneEntry) {
  {
    DlPortIO port;
    EXPECT_FALSE(port.Loaded()) << "looked up when a write is made, not before";
    port.DlPortWritePortUshort(0x37A, 0x0D);
    EXPECT_TRUE(port.Loaded());
    port.DlPortWritePortUshort(0x378, 0x5F);
    port.DlPortWritePortUshort(0x37A, 0x09);
    port.DlPortWritePortUshort(0x7FFFFFFF, 0xFFFF);  // the whole range of both arguments
  }
  EXPECT_EQ(Recorded(), "0x37A 0x000D\n0x378 0x005F\n0x37A 0x0009\n0x7FFFFFFF 0xFFFF\n");
}

TEST_F(RecordingDriver, ANewPortLayerLoadsTheDriverAgain) {
  // The first layer released the library when it ended; the next one finds it afresh.
  { DlPortIO(DlPortIO::kLibraryName).DlPortWritePortUshort(0x378, 1); }
  { DlPortIO(DlPortIO::kLibraryName).DlPortWritePortUshort(0x378, 2); }
  // Both lines are there, so the second load continued the record instead of starting it anew.
  EXPECT_EQ(Recorded(), "0x378 0x0001\n0x378 0x0002\n");
}

// The driver's record replayed into the module in software: what it shows is what the
// display driver sent through the real library.
TEST_F(RecordingDriver, WhatTheDriverReceivedIsWhatTheModuleShows) {
  PixelBuffer frame;
  // Two lines of different slope: at x = 10 the pixels are in row 58 and in row 70 modulo the
  // height. A shifted or mirrored picture would not equal the frame.
  for (int x = 0; x < PixelBuffer::kWidth; ++x) {
    frame.Set(x, (x * 7) % PixelBuffer::kHeight, true);
    frame.Set(x, 63 - x / 2, true);
  }
  {
    DlPortIO port;
    fake::RecordingMessageBoxes boxes;
    fake::FakeClock clock;
    modNoritakeVFD vfd(port, boxes, clock);
    vfd.lPortAddress = 888;
    vfd.InitializeDisplay();
    vfd.SetBrightness(15);
    vfd.DisplayBuffer = frame;
    vfd.UpdateDisplay();
    EXPECT_TRUE(boxes.boxes.empty());
  }
  // The same address as the display driver was given; 888 is 0x378, as it appears in the record.
  VirtualDisplay module(888);
  std::istringstream lines(Recorded());
  std::string port;
  std::string value;
  std::size_t writes = 0;
  // Each line holds two words, and base 16 accepts their 0x prefix. The writes must be replayed in
  // their recorded order, since the module builds its picture from the sequence.
  while (lines >> port >> value) {
    module.DlPortWritePortUshort(static_cast<std::int32_t>(std::stol(port, nullptr, 16)),
                                 static_cast<std::uint16_t>(std::stoul(value, nullptr, 16)));
    ++writes;
  }
  EXPECT_GT(writes, 8u * 130u * 4u) << "a whole frame, four writes a byte";
  EXPECT_TRUE(module.On());
  EXPECT_EQ(module.Brightness(), 15);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(module.Violations().empty()) << module.Violations().front();
  EXPECT_TRUE(module.Picture() == frame);
}

TEST_F(RecordingDriver, WithoutDlportioTheInpOutLibraryOfThisWordSizeIsTheDriver) {
  EXPECT_EQ(DlPortIO::DriverLibraries(),
            (std::vector<std::string>{"dlportio.dll",
                                      sizeof(void*) == 8 ? "inpoutx64.dll" : "inpout32.dll"}));
  {
    // The first name cannot be found, so the search has to go on to the second.
    DlPortIO port(std::vector<std::string>{"lumeroth_no_such_driver.dll", DlPortIO::kInpOutName});
    ASSERT_TRUE(port.Reach().ok);
    EXPECT_NE(port.LibraryPath().find(DlPortIO::kInpOutName), std::string::npos)
        << port.LibraryPath();
    port.DlPortWritePortUshort(0x278, 0x5F);
  }
  EXPECT_EQ(Recorded(), "0x278 0x005F\n");
}

// A driver that is not there is looked for once a frame, not on every write: one installed
// while the program runs is taken at the next frame.
TEST_F(RecordingDriver, AMissingDriverIsLookedForAgainAtTheNextFrame) {
  const std::string late = "lumeroth_late_driver.dll";
  const std::filesystem::path besideUs = std::filesystem::path(FolderOf(ExecutablePath())) / late;
  // A copy left by an earlier run would make the first Reach succeed.
  std::filesystem::remove(besideUs);
  {
    DlPortIO port(late);
    const DlPortIO::Reached reached = port.Reach();
    EXPECT_FALSE(reached.ok);
    EXPECT_NE(reached.message.find("no port-I/O driver could be loaded"), std::string::npos);
    EXPECT_NE(reached.message.find(late), std::string::npos) << reached.message;
    std::filesystem::copy_file(std::filesystem::path(FolderOf(ExecutablePath())) / "dlportio.dll",
                               besideUs);
    // The file is there by now, but the miss is remembered until LookAgain is called.
    EXPECT_EQ(WriteFailure(port).Number(), ERROR_MOD_NOT_FOUND) << "in the same frame";
    port.LookAgain();
    port.DlPortWritePortUshort(0x378, 0x42);
    EXPECT_TRUE(port.Loaded());
  }
  EXPECT_EQ(Recorded(), "0x378 0x0042\n");
  // Only after the port layer has ended, as Windows does not delete a library that is still
  // loaded.
  std::filesystem::remove(besideUs);
}

TEST(DlPortIO, AMissingLibraryFailsEveryWriteWithTheSystemsError) {
  DlPortIO port("lumeroth_no_such_driver.dll");
  // Repeated because later writes meet a remembered miss, which must give the same number and text
  // as the first search.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const Failure failure = WriteFailure(port);
    EXPECT_EQ(failure.Number(), ERROR_MOD_NOT_FOUND);  // 126
    EXPECT_EQ(failure.Description(), SystemErrorText(ERROR_MOD_NOT_FOUND));
    EXPECT_FALSE(failure.Description().empty());
    EXPECT_FALSE(port.Loaded());
  }
}

TEST(DlPortIO, ALibraryWithoutTheEntryFailsWithTheSystemsError) {
  // A library that is present on every Windows system and loads, but has no port write entry, so
  // the failure comes from the lookup of the entry and not from the load.
  DlPortIO port("kernel32.dll");
  const Failure failure = WriteFailure(port);
  EXPECT_EQ(failure.Number(), ERROR_PROC_NOT_FOUND);  // 127
  EXPECT_EQ(failure.Description(), SystemErrorText(ERROR_PROC_NOT_FOUND));
  EXPECT_FALSE(port.Loaded());
}

TEST(DlPortIO, ADriverForTheOtherWordSizeIsNamedAsSuch) {
  DlPortIO port("dlportio_other_word_size.dll");
  const Failure failure = WriteFailure(port);
  EXPECT_EQ(failure.Number(), ERROR_BAD_EXE_FORMAT);  // 193
  // The wording depends on the word size of the test program itself, so one source serves both
  // builds.
  const std::string expected = sizeof(void*) == 8
                                   ? "this 64-bit program needs the 64-bit port-I/O driver"
                                   : "dlportio_other_word_size.dll is not a 32-bit library";
  EXPECT_NE(failure.Description().find(expected), std::string::npos) << failure.Description();
  // The system's text for this error has a place for the file name, written %1; no such mark may
  // be left over.
  EXPECT_EQ(failure.Description().find('%'), std::string::npos) << failure.Description();
}

// The folders a driver is taken from, with the system's search flags and by full paths (the
// way of systems without the flags): the program's own and the system folder, and never the
// folder the user stands in.
TEST(LoadFromProgramOrSystemFolder, OnlyTheProgramsAndTheSystemsFolder) {
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / "lumeroth_planted_driver";
  std::filesystem::create_directories(folder);
  const std::filesystem::path beside = std::filesystem::path(ExecutablePath()).parent_path();
  std::filesystem::copy_file(beside / "dlportio.dll", folder / "planted_dlportio.dll",
                             std::filesystem::copy_options::overwrite_existing);
  char previous[MAX_PATH];
  // The current folder belongs to the whole process, so it is kept here and put back at the end.
  ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(folder.string().c_str()));

  const struct {
    const char* name;
    std::uint32_t error;  // ERROR_SUCCESS: loaded
  } cases[] = {
      {"dlportio.dll", ERROR_SUCCESS},                // beside the program
      {"msimg32.dll", ERROR_SUCCESS},                 // in the system folder
      {"planted_dlportio.dll", ERROR_MOD_NOT_FOUND},  // in the current folder only
      {"lumeroth_no_such_driver.dll", ERROR_MOD_NOT_FOUND},
      {"dlportio_other_word_size.dll", ERROR_BAD_EXE_FORMAT},
  };
  // Both ways of loading must give the same result for each name.
  for (const bool searchFlags : {true, false}) {
    for (const auto& c : cases) {
      // Starts at a value that no case expects, so a call that leaves it unset is noticed.
      std::uint32_t error = 0xFFFF;
      void* library = LoadFromProgramOrSystemFolder(c.name, searchFlags, error);
      EXPECT_EQ(error, c.error) << c.name << (searchFlags ? " with" : " without") << " flags";
      EXPECT_EQ(library != nullptr, c.error == ERROR_SUCCESS) << c.name;
      // Given back each time, as a library that is still loaded could be found by its name alone
      // in the next round.
      if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
    }
  }
  // Has to come before the removal, since Windows does not delete a folder that is a process's
  // current one.
  SetCurrentDirectoryA(previous);
  std::filesystem::remove_all(folder);
}

// The system's own libraries are taken from the system folder, never from beside the program,
// where the driver lies (and where anyone could leave a version.dll).
TEST(LoadSystemLibrary, OnlyTheSystemFolder) {
  std::uint32_t error = 0;
  void* beside = LoadSystemLibrary(L"dlportio.dll", error);
  EXPECT_EQ(beside, nullptr);
  EXPECT_EQ(error, static_cast<std::uint32_t>(ERROR_MOD_NOT_FOUND));
  // Shows that the file is really there, so the null above comes from the narrower search. The
  // order matters: once loaded, the library could be found by name without a search.
  HMODULE anywhere = LoadLibraryW(L"dlportio.dll");
  EXPECT_NE(anywhere, nullptr) << "the plain search finds it beside the program";
  if (anywhere != nullptr) FreeLibrary(anywhere);

  const SystemLibrary version(L"version.dll");
  ASSERT_TRUE(version.Loaded());
  // The function type is only a placeholder: the entry is compared with null and not called.
  EXPECT_NE(version.Entry<void (*)()>("GetFileVersionInfoW"), nullptr);
  EXPECT_EQ(version.Entry<void (*)()>("NoSuchEntry"), nullptr);
  const SystemLibrary missing(L"lumeroth_no_such_library.dll");
  EXPECT_FALSE(missing.Loaded());
  EXPECT_EQ(missing.Error(), static_cast<std::uint32_t>(ERROR_MOD_NOT_FOUND));
}

// An insert is a percent sign and a number, and the whole number counts: %12 is insert 12, not
// insert 1 followed by a 2. Only insert 1 takes the subject; other numbers, and 1 with an empty
// subject, become "(unnamed)". A format such as !s! is swallowed, %0 ends the text, %n gives a
// line break, and a percent sign at the very end stays.
TEST(SystemErrorText, InsertsFilledWithTheSubjectOrNamed) {
  const struct {
    const char* message;
    const char* subject;
    const char* filled;
  } cases[] = {
      {"Bad EXE format for %1.", "dlportio.dll", "Bad EXE format for dlportio.dll."},
      {"Bad EXE format for %1.", "", "Bad EXE format for (unnamed)."},
      {"%1 is not a valid Win32 application.", "x.dll", "x.dll is not a valid Win32 application."},
      {"From %1!s! to %2.", "a", "From a to (unnamed)."},
      {"%12 items", "a", "(unnamed) items"},
      {"100%% done%0 never shown", "", "100% done"},
      {"one%ntwo%.", "", "one\r\ntwo."},
      {"ends with %", "", "ends with %"},
  };
  for (const auto& c : cases) EXPECT_EQ(FillInserts(c.message, c.subject), c.filled) << c.message;
  for (const std::uint32_t error : {193u, 2u, 126u}) {  // bad EXE format, no file, no module
    EXPECT_EQ(SystemErrorText(error, "lumeroth.dll").find('%'), std::string::npos) << error;
  }
}

TEST(SystemErrorText, TheSystemsTextWithoutTheLineBreakOrANumberedFallback) {
  const std::string text = SystemErrorText(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(text.back(), '\r');
  // The system has no text for this number, so it is given in decimal: 0x3FFFFFFF is 1073741823.
  EXPECT_EQ(SystemErrorText(0x3FFFFFFF), "Error 1073741823");
}

}  // namespace
}  // namespace lumeroth::windows_platform
