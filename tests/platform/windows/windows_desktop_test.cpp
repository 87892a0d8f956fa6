// The small Windows parts: the clock, the single-instance mutex, the program's own folder and
// version, the shell, and the notification record in the system's layout.
#include <gtest/gtest.h>
#include <windows.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "platform/windows/utf16.h"
#include "platform/windows/windows_clock.h"
#include "platform/windows/windows_environment.h"
#include "platform/windows/windows_instance.h"
#include "platform/windows/windows_notify_icon.h"
#include "platform/windows/windows_shell_open.h"

namespace lumeroth::windows_platform {
namespace {

TEST(WindowsClock, TheLocalTimeTheCLibraryAlsoSees) {
  WindowsClock clock;
  const std::time_t before = std::time(nullptr);
  const LocalTime now = clock.GetLocalTime();
  // The C library returns a pointer to storage that later calls reuse, so the fields are copied
  // out at once.
  const std::tm local = *std::localtime(&before);
  // Read a moment apart: equal unless a minute turned in between.
  EXPECT_EQ(now.year, local.tm_year + 1900);
  // tm counts years from 1900 and months from 0, so a tm_mon of 0 has to match month 1.
  EXPECT_EQ(now.month, local.tm_mon + 1);
  EXPECT_EQ(now.day, local.tm_mday);
  EXPECT_EQ(now.hour, local.tm_hour);
  EXPECT_NEAR(now.minute, local.tm_min, 1);
  EXPECT_GE(now.second, 0);
  EXPECT_LE(now.second, 59);
}

TEST(WindowsInstanceCheck, TheSecondHolderSeesTheFirstUntilItEnds) {
  // The process id keeps two runs of the tests at the same time from meeting in one mutex.
  const std::string name = "Global\\Lumeroth.Test." + std::to_string(GetCurrentProcessId());
  {
    WindowsInstanceCheck first(name);
    EXPECT_FALSE(first.PrevInstance());
    WindowsInstanceCheck second(name);
    EXPECT_TRUE(second.PrevInstance());
    WindowsInstanceCheck other(name + ".other");
    EXPECT_FALSE(other.PrevInstance());
  }
  // A named mutex lasts until its last handle is closed. Both holders of the name ended with the
  // block, so a leaked handle in either would make this check see an instance.
  WindowsInstanceCheck afterwards(name);
  EXPECT_FALSE(afterwards.PrevInstance());
}

// What the program's own names are checked against: a copy of the program, or another
// program driving the port, seen from wherever it runs.
TEST(WindowsInstanceCheck, TheProgramAndEachPortAddressHaveAGlobalMutexOfTheirOwn) {
  EXPECT_EQ(PortLockName(0x378), "Global\\Lumeroth.Port.0x378");
  EXPECT_NE(PortLockName(0x278), PortLockName(0x378));
  for (const std::string& name :
       {std::string(WindowsInstanceCheck::kMutexName), PortLockName(0x378)}) {
    SCOPED_TRACE(name);
    // The mutex is made directly through the system, outside the class, so the check must find it
    // by its exact name. It is created without being owned: its existence alone counts.
    HANDLE held = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(held, nullptr);
    WindowsInstanceCheck check(name);
    EXPECT_TRUE(check.PrevInstance());
    CloseHandle(held);
  }
}

TEST(WindowsInstanceCheck, AMutexItMayNotOpenIsAnotherInstance) {
  // Held by a copy running elevated or as another user: it exists, and opening it is denied.
  // A descriptor whose access list is empty denies everyone, this process included.
  const std::string name = "Global\\Lumeroth.Test.Denied." + std::to_string(GetCurrentProcessId());
  SECURITY_DESCRIPTOR descriptor;
  // The bare header is a complete list with no entries, so its own size is all the room it needs.
  ACL denyAll;
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(InitializeAcl(&denyAll, sizeof denyAll, ACL_REVISION));
  // The list must be given and present. A null list in its place would grant access to everyone,
  // the opposite of an empty one.
  ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, &denyAll, FALSE));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  // The creator gets a working handle whatever the descriptor says; access is checked when the
  // name is opened again.
  HANDLE held = CreateMutexA(&attributes, FALSE, name.c_str());
  ASSERT_NE(held, nullptr);
  // Confirms the setup before the class is asked: a plain second creation fails, and for lack of
  // access, not for some other reason.
  ASSERT_EQ(CreateMutexA(nullptr, FALSE, name.c_str()), nullptr);
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  WindowsInstanceCheck check(name);
  EXPECT_TRUE(check.PrevInstance());
  CloseHandle(held);
}

TEST(WindowsInstanceCheck, AMutexThatCannotBeMadeLetsTheProgramStart) {
  // A name taken by an object of another kind: CreateMutexA fails.
  const std::string name = "Global\\Lumeroth.Test.Event." + std::to_string(GetCurrentProcessId());
  // Events and mutexes share one namespace, so the name is occupied although no mutex has it.
  // Unlike a denied mutex, this failure does not count as another instance.
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
  ASSERT_NE(event, nullptr);
  WindowsInstanceCheck check(name);
  EXPECT_FALSE(check.PrevInstance());
  CloseHandle(event);
}

TEST(WindowsEnvironment, TheExecutablesFolderAndItsVersionResource) {
  const std::string exe = ExecutablePath();
  EXPECT_EQ(std::filesystem::path(exe).filename().string(), "platform_windows_tests.exe");
  const WindowsEnvironment fromResource;
  EXPECT_EQ(fromResource.AppPath(), std::filesystem::path(exe).parent_path().string());
  EXPECT_EQ(fromResource.PathSeparator(), '\\');
  // This test program carries VERSIONINFO 1.2.3.
  EXPECT_EQ(fromResource.Version().major, 1);
  EXPECT_EQ(fromResource.Version().minor, 2);
  EXPECT_EQ(fromResource.Version().revision, 3);

  // A version handed in replaces the one from the resource, while the folder still comes from the
  // running executable.
  const WindowsEnvironment given(ProgramVersion{4, 5, 6});
  EXPECT_EQ(given.Version().revision, 6);
  EXPECT_EQ(given.AppPath(), fromResource.AppPath());

  // A file without a version resource and a path that does not exist both give a false result
  // instead of a version.
  EXPECT_FALSE(ReadVersionResource(LUMEROTH_FONT_PATH));
  EXPECT_FALSE(ReadVersionResource("C:\\no\\such\\program.exe"));
}

TEST(Utf16, TextCrossesToTheSystemAndBackWhole) {
  const std::string folder = "C:\\\u0141ukasz \u8def\u5f84\\font.dat";  // Łukasz 路径
  EXPECT_EQ(Utf16(folder), L"C:\\\u0141ukasz \u8def\u5f84\\font.dat");
  EXPECT_EQ(Utf8(Utf16(folder)), folder);
  // The byte 0xE9 opens a three-byte UTF-8 sequence, but the text ends there, so it cannot be
  // UTF-8.
  EXPECT_EQ(Utf16("caf\xE9"), L"caf\u00E9") << "not UTF-8: read as Windows-1252";
  // Half of a surrogate pair has no UTF-8 form; it becomes the three bytes of U+FFFD, the
  // replacement character.
  EXPECT_EQ(Utf8(std::wstring(1, wchar_t{0xD800})), "\xEF\xBF\xBD") << "a lone surrogate";
  EXPECT_TRUE(Utf16("").empty());
}

// The last separator of either kind ends the folder and is dropped with the file name, so a
// program in the root of C: gives "C:" without a backslash, and a bare name gives ".".
TEST(WindowsEnvironment, FolderOfAPath) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"C:\\Program Files\\Lumeroth\\lumeroth.exe", "C:\\Program Files\\Lumeroth"},
      {"C:\\lumeroth.exe", "C:"},
      {"\\\\server\\share\\lumeroth.exe", "\\\\server\\share"},
      {"Z:/work/bin/lumeroth.exe", "Z:/work/bin"},
      {"lumeroth.exe", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
}

TEST(WindowsShellOpen, ADocumentThatIsNotThereIsRefused) {
  WindowsShellOpen shell;
  EXPECT_FALSE(shell.OpenDocument("C:\\no\\such\\folder\\lumeroth-missing.txt"));
}

// Builds the 88-byte record with 32-bit fields: six little-endian words (24 bytes), then 64 bytes
// of tip. The second word, 0x80001234, is stored as 34 12 00 80; its top bit is set so that
// widening the handle shows how the sign is treated.
NotifyRecord SampleRecord() {
  NotifyRecord record{};
  const std::uint32_t words[] = {88, 0x80001234, 1, 7, 512, 0x0001ABCD};
  for (std::size_t w = 0; w < 6; ++w) {
    for (std::size_t b = 0; b < 4; ++b)
      record[w * 4 + b] = static_cast<std::uint8_t>(words[w] >> (8 * b));
  }
  const std::string tip = "Lumeroth";
  for (std::size_t i = 0; i < 64; ++i) {
    // The 8 letters are followed by a 0 at index 8 and then spaces, so a copy that stopped at the
    // terminator would differ from the full 64 bytes.
    record[24 + i] = static_cast<std::uint8_t>(i < tip.size() ? tip[i] : i == tip.size() ? 0 : ' ');
  }
  return record;
}

// Puts a little-endian number together from size bytes. Each byte is widened to 64 bits first,
// because a shift by up to 56 would not fit an int.
std::uint64_t Read(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t b = 0; b < size; ++b) value |= std::uint64_t{bytes[at + b]} << (8 * b);
  return value;
}

TEST(NativeNotifyRecord, TheFirstVersionLayoutOfThisBuild) {
  const NotifyRecord record = SampleRecord();
  const std::vector<std::uint8_t> native = NativeNotifyRecord(record);
  if (sizeof(void*) == 4) {
    // The program's record is the system's, byte for byte.
    EXPECT_EQ(native, std::vector<std::uint8_t>(record.begin(), record.end()));
    return;
  }
  // With 8-byte handles aligned to 8, gaps open at bytes 4 to 7 and 28 to 31; the tip moves from
  // 24 to 40, and 40 + 64 makes 104.
  ASSERT_EQ(native.size(), 104u);
  EXPECT_EQ(Read(native, 0, 4), 104u) << "cbSize";
  EXPECT_EQ(Read(native, 8, 8), 0xFFFFFFFF80001234u) << "hWnd, sign-extended";
  EXPECT_EQ(Read(native, 16, 4), 1u) << "uID";
  EXPECT_EQ(Read(native, 20, 4), 7u) << "uFlags";
  EXPECT_EQ(Read(native, 24, 4), 512u) << "uCallbackMessage";
  EXPECT_EQ(Read(native, 32, 8), 0x0001ABCDu) << "hIcon";
  EXPECT_EQ(std::vector<std::uint8_t>(native.begin() + 40, native.end()),
            std::vector<std::uint8_t>(record.begin() + 24, record.end()))
      << "szTip";
}

TEST(NativeNotifyRecord, ARecordNeverFilledStaysAllZeroAndTheSystemRefusesIt) {
  const NotifyRecord empty{};
  const std::vector<std::uint8_t> native = NativeNotifyRecord(empty);
  // The size field stays 0 as well: it is not replaced by the native size when the record was
  // never filled.
  EXPECT_EQ(native, std::vector<std::uint8_t>(native.size(), 0));
  WindowsNotifyIcon icon;
  EXPECT_EQ(icon.Shell_NotifyIconA(2, empty), 0);  // NIM_DELETE of no icon: nothing removed
}

}  // namespace
}  // namespace lumeroth::windows_platform
