/*
 * Builds raw notify records byte by byte, decodes them, and feeds them to a NotifyIconState to
 * check which messages it accepts. The state is carried from one record to the next, so the order
 * of the steps is part of the test.
 */
#include "platform/notify_icon.h"

#include <gtest/gtest.h>

#include <string>

namespace lumeroth {
namespace {

// Lays out six 32-bit words at offsets 0 to 20 and the tip from offset 24. `size` is only the
// value written into the first word, so a wrong one can be claimed without changing the record
// itself.
NotifyRecord Record(std::uint32_t hWnd, std::uint32_t uID, std::uint32_t flags, std::uint32_t icon,
                    const std::string& tip, std::uint32_t size = kNotifyRecordSize) {
  NotifyRecord record{};
  auto put = [&](std::size_t at, std::uint32_t word) {
    // Lowest byte first: 0x80001234 becomes 34 12 00 80.
    for (std::size_t b = 0; b < 4; ++b) record[at + b] = static_cast<std::uint8_t>(word >> (8 * b));
  };
  put(0, size);
  put(4, hWnd);
  put(8, uID);
  put(12, flags);
  put(16, 512);
  put(20, icon);
  // At most 64 bytes of the tip are copied. A shorter one is ended by the zeros the record started
  // with, a longer one fills the field and has no zero after it.
  for (std::size_t i = 0; i < tip.size() && i < 64; ++i) {
    record[24 + i] = static_cast<std::uint8_t>(tip[i]);
  }
  return record;
}

constexpr std::uint32_t kIconAndTip = notify_flag::kIcon | notify_flag::kTip;

TEST(NotifyRecord, DecodesItsLittleEndianWordsAndTheTipUpToItsEnd) {
  const NotifyFields fields = DecodeNotifyRecord(Record(0x80001234, 7, kIconAndTip, 0xABCD, "Lum"));
  EXPECT_EQ(fields.cbSize, kNotifyRecordSize);
  EXPECT_EQ(fields.hWnd, 0x80001234u);
  EXPECT_EQ(fields.uID, 7u);
  EXPECT_EQ(fields.uFlags, kIconAndTip);
  EXPECT_EQ(fields.uCallbackMessage, 512u);
  EXPECT_EQ(fields.hIcon, 0xABCDu);
  EXPECT_EQ(fields.szTip, "Lum");
  // A tip that fills its 64 bytes has no end of its own.
  EXPECT_EQ(DecodeNotifyRecord(Record(1, 1, 0, 0, std::string(70, 'x'))).szTip,
            std::string(64, 'x'));
}

TEST(NotifyIconState, AddedOnceThenChangedAndDeletedOnlyByTheSameWindowAndId) {
  using Change = NotifyIconState::Change;
  NotifyIconState state;
  struct Step {
    std::uint32_t message;
    NotifyRecord record;
    Change change;
  };
  const Step steps[] = {
      {notify_message::kModify, Record(5, 1, kIconAndTip, 3, "a"), Change::kRefused},
      {notify_message::kAdd, Record(5, 1, kIconAndTip, 3, "a", 40), Change::kRefused},
      {notify_message::kAdd, Record(5, 1, kIconAndTip, 3, "a"), Change::kShown},
      {notify_message::kAdd, Record(5, 1, kIconAndTip, 4, "b"), Change::kRefused},
      {notify_message::kModify, Record(6, 1, kIconAndTip, 4, "b"), Change::kRefused},
      {notify_message::kModify, Record(5, 2, kIconAndTip, 4, "b"), Change::kRefused},
      {notify_message::kModify, Record(5, 1, notify_flag::kIcon, 4, "ignored"), Change::kShown},
      {notify_message::kDelete, Record(5, 2, 0, 0, ""), Change::kRefused},
      {99, Record(5, 1, kIconAndTip, 9, "z"), Change::kRefused},
  };
  // Only the third and the seventh step are accepted. The third shows icon 3 with tip "a"; the
  // seventh carries the icon flag alone, so the icon becomes 4 and the tip stays. The refused
  // records must leave no trace, neither tip "b" nor icon 9.
  for (const Step& step : steps) EXPECT_EQ(state.Apply(step.message, step.record), step.change);
  EXPECT_TRUE(state.Shown());
  EXPECT_EQ(state.IconHandle(), 4) << "the icon the last record set";
  EXPECT_EQ(state.Tip(), "a") << "a record without NIF_TIP leaves the tip";

  EXPECT_EQ(state.Apply(notify_message::kDelete, Record(5, 1, 0, 0, "")), Change::kRemoved);
  EXPECT_FALSE(state.Shown());
  EXPECT_EQ(state.Apply(notify_message::kModify, Record(5, 1, kIconAndTip, 3, "a")),
            Change::kRefused);
  // After the removal another window, 8 instead of 5, may add its icon.
  EXPECT_EQ(state.Apply(notify_message::kAdd, Record(8, 1, kIconAndTip, 3, "again")),
            Change::kShown);
  EXPECT_EQ(state.Tip(), "again");
}

}  // namespace
}  // namespace lumeroth
