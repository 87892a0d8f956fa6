/*
 * Drives the tray code against fakes and checks the exact bytes it hands over. Calls that go
 * through are recorded as a message plus an 88-byte record, whose fields are read back by byte
 * offset. The record carries over from one call to the next, so sequences of calls are checked as
 * well as single ones. The later tests follow icon pictures from their pixels, through handles
 * created on demand, into that record.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app_support/icon_images.h"
#include "platform/failure.h"
#include "tests/support/fake_toolkit.h"
#include "tray/frm_icon.h"
#include "tray/system_tray.h"

namespace lumeroth {
namespace {

using ::testing::IsEmpty;

// Bytes are joined lowest first, so 78 56 34 12 reads as 0x12345678. Widening to unsigned 32 bits
// before the shift keeps a top byte of 0x80 or more out of a signed int's sign bit.
std::uint32_t Word(const NotifyRecord& r, std::size_t at) {
  return std::uint32_t{r[at]} | std::uint32_t{r[at + 1]} << 8 | std::uint32_t{r[at + 2]} << 16 |
         std::uint32_t{r[at + 3]} << 24;
}

// Takes the 64 bytes from offset 24 to the end, so the terminator and the padding after it are
// compared too.
std::string Tip(const NotifyRecord& r) {
  return std::string(r.begin() + 24, r.end());
}

struct TrayTest : ::testing::Test {
  fake::RecordingNotifyIcon notify;
  fake::FakeMainWindow window{nullptr, 0x12345678};
  modSystemTray tray{notify};
  const Picture icon = Picture::Icon(0x0BADF00D);
};

TEST_F(TrayTest, AddSendsThe88ByteRecord) {
  tray.TrayAddIcon(window, icon, "Lumeroth");
  ASSERT_EQ(notify.calls.size(), 1u);
  EXPECT_EQ(notify.calls[0].message, notify_message::kAdd);
  const NotifyRecord& r = notify.calls[0].record;
  EXPECT_EQ(Word(r, 0), 88u);
  EXPECT_EQ(r[4], 0x78);  // hWnd, little-endian
  EXPECT_EQ(Word(r, 4), 0x12345678u);
  EXPECT_EQ(Word(r, 8), 1u);
  EXPECT_EQ(Word(r, 12), 7u);
  EXPECT_EQ(Word(r, 16), 512u);
  EXPECT_EQ(Word(r, 20), 0x0BADF00Du);
  // 8 characters, one NUL and 55 spaces fill the 64 bytes: the padding is spaces, not zeros.
  EXPECT_EQ(Tip(r), std::string("Lumeroth") + '\0' + std::string(55, ' '));
}

TEST_F(TrayTest, ChangeAndRemoveKeepTheRestOfTheRecord) {
  tray.TrayAddIcon(window, icon, "Lumeroth");
  tray.TrayChangeIcon(Picture::Icon(-2));
  tray.TrayChangeIcon(Picture::Icon(-2));  // the picture already shown: still sent
  tray.TrayRemoveIcon();
  ASSERT_EQ(notify.calls.size(), 4u);
  // Calls 1 and 2 are the changes, between the add at 0 and the removal at 3. The word at 12 goes
  // from 7 to 2 to 0 on the way.
  for (const std::size_t i : {1u, 2u}) {
    EXPECT_EQ(notify.calls[i].message, notify_message::kModify);
    EXPECT_EQ(Word(notify.calls[i].record, 12), 2u);
    EXPECT_EQ(Word(notify.calls[i].record, 20), 0xFFFFFFFEu);
  }
  const NotifyRecord& removed = notify.calls[3].record;
  EXPECT_EQ(notify.calls[3].message, notify_message::kDelete);
  EXPECT_EQ(Word(removed, 12), 0u);
  EXPECT_EQ(Word(removed, 4), 0x12345678u);
  EXPECT_EQ(Word(removed, 8), 1u);
  EXPECT_EQ(Word(removed, 16), 512u);
  EXPECT_EQ(Tip(removed).substr(0, 9), std::string("Lumeroth") + '\0');
}

TEST_F(TrayTest, TipIsAFixedFieldOf64) {
  struct Case {
    std::string tip;
    std::string field;
  };
  // Lengths 0, 63, 64 and 66 straddle the field's end: at 63 the NUL takes the last byte, at 64
  // there is no room for one, and at 66 the last two characters are cut. Code reading the field
  // cannot count on a NUL.
  const std::string long64(64, 'x');
  for (const Case& c : {Case{"", std::string(1, '\0') + std::string(63, ' ')},
                        Case{std::string(63, 'a'), std::string(63, 'a') + '\0'},
                        Case{long64, long64}, Case{long64 + "yz", long64}}) {
    NOTIFYICONDATA data;
    data.SetTip(c.tip);
    EXPECT_EQ(std::string(data.szTip.begin(), data.szTip.end()), c.field) << c.tip.size();
  }
}

TEST_F(TrayTest, APictureThatIsNotAnIconChangesNothing) {
  const Picture bitmap(picture_type::kBitmap, 77);
  tray.TrayAddIcon(window, bitmap, "Lumeroth");
  EXPECT_THAT(notify.calls, IsEmpty());
  EXPECT_EQ(tray.TrayData.Bytes(), NotifyRecord{});

  // A real icon goes in first, so the refused changes have a filled record they could spoil.
  tray.TrayAddIcon(window, icon, "Lumeroth");
  const NotifyRecord before = tray.TrayData.Bytes();
  tray.TrayChangeIcon(bitmap);
  tray.TrayChangeIcon(Picture());
  EXPECT_EQ(notify.calls.size(), 1u);
  EXPECT_EQ(tray.TrayData.Bytes(), before);
}

TEST_F(TrayTest, RemoveWithoutAddHandsOverTheEmptyRecord) {
  tray.TrayRemoveIcon();
  ASSERT_EQ(notify.calls.size(), 1u);
  EXPECT_EQ(notify.calls[0].message, notify_message::kDelete);
  EXPECT_EQ(notify.calls[0].record, NotifyRecord{});
}

TEST(frmIcon, HoldsSixLevelIconsAndItsOwnMadeOnFirstUse) {
  fake::FakeIconHandles handles;
  Forms forms;
  frmIcon icons(handles, forms);
  EXPECT_TRUE(handles.icons.empty());

  // Six level handles plus the form's own make 7 only if no two are equal; the same count in the
  // fake shows that no spare was created.
  std::set<std::int32_t> seen;
  for (std::int16_t i = 0; i < 6; ++i) {
    const Picture picture = icons.imgVFD(i);
    EXPECT_EQ(picture.Type(), picture_type::kIcon);
    seen.insert(picture.Handle());
    EXPECT_EQ(handles.icons.at(picture.Handle()).large.pixels, LevelMeterIcon(i).large.pixels);
  }
  seen.insert(icons.Icon().Handle());
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(handles.icons.size(), 7u);
  EXPECT_TRUE(forms.Contains(icons));

  for (const std::int16_t bad : {std::int16_t{-1}, std::int16_t{6}}) {
    try {
      icons.imgVFD(bad);
      ADD_FAILURE() << bad;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.Number(), failure_number::kIndexOutOfRange);
    }
  }

  // The form object is still alive here, so it is the unload, not its destructor, that gives back
  // the seven handles.
  forms.UnloadAllForms();
  EXPECT_TRUE(handles.icons.empty());
  EXPECT_EQ(handles.destroyed.size(), 7u);
}

// Lit segments of a level image: how many of the five meter segments show a bright colour.
int LitSegments(const IconImage& image) {
  int lit = 0;
  for (int k = 0; k < kMeterSegments; ++k) {
    // The large image is sampled at twice the step: k = 0 compares (7, 14) with (15, 29), and k =
    // 4 compares (7, 2) with (15, 5).
    const std::uint8_t colour = image.small.At(7, 14 - 3 * k);
    if (colour == icon_colour::kLime || colour == icon_colour::kYellow ||
        colour == icon_colour::kRed) {
      ++lit;
    }
    // The large image agrees with the small one.
    EXPECT_EQ(image.large.At(15, 29 - 6 * k), colour) << k;
  }
  return lit;
}

TEST(IconImages, LevelMetersLightTheLowestSegments) {
  for (std::int16_t level = 0; level <= 5; ++level) {
    EXPECT_EQ(LitSegments(LevelMeterIcon(level)), level);
  }
  // The holder's icon is drawn differently from the program's only in its large image.
  EXPECT_EQ(ProgramIcon().small.pixels, HolderIcon().small.pixels);
  EXPECT_NE(ProgramIcon().large.pixels, HolderIcon().large.pixels);
}

TEST(TrayLevelIcons, PutsTheLevelImageIntoTheTray) {
  fake::FakeIconHandles handles;
  fake::RecordingNotifyIcon notify;
  fake::FakeMainWindow window;
  Forms forms;
  modSystemTray tray(notify);
  frmIcon icons(handles, forms);
  TrayLevelIcons levels(tray, icons);
  tray.TrayAddIcon(window, icons.imgVFD(0), "Lumeroth");

  levels.TrayChangeIcon(3);
  EXPECT_EQ(notify.calls.back().message, notify_message::kModify);
  EXPECT_EQ(tray.TrayData.hIcon, icons.imgVFD(3).Handle());
  // Level 6 throws before the record is touched, so level 3 stays in the tray.
  EXPECT_THROW(levels.TrayChangeIcon(6), Failure);
  EXPECT_EQ(tray.TrayData.hIcon, icons.imgVFD(3).Handle());
}

}  // namespace
}  // namespace lumeroth
