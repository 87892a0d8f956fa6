/*
 * Decodes a notification record byte by byte and applies it to the state of at most one icon.
 * Refused requests return before any state changes. An accepted add or modify goes on to the
 * flag-guarded updates, which a delete never reaches.
 */
#include "platform/notify_icon.h"

#include <cstddef>

namespace lumeroth {
namespace {

// Each byte is widened before its shift, so a top byte of 0x80 or more cannot reach an int's sign
// bit.
std::uint32_t Word(const NotifyRecord& record, std::size_t at) {
  return std::uint32_t{record[at]} | std::uint32_t{record[at + 1]} << 8 |
         std::uint32_t{record[at + 2]} << 16 | std::uint32_t{record[at + 3]} << 24;
}

}  // namespace

NotifyFields DecodeNotifyRecord(const NotifyRecord& record) {
  NotifyFields fields;
  fields.cbSize = Word(record, 0);
  fields.hWnd = Word(record, 4);
  fields.uID = Word(record, 8);
  fields.uFlags = Word(record, 12);
  fields.uCallbackMessage = Word(record, 16);
  fields.hIcon = Word(record, 20);
  // A tip without a NUL ends with the record, after 88 - 24 = 64 characters.
  for (std::size_t i = 24; i < kNotifyRecordSize && record[i] != 0; ++i) {
    fields.szTip += static_cast<char>(record[i]);
  }
  return fields;
}

NotifyIconState::Change NotifyIconState::Apply(std::uint32_t dwMessage,
                                               const NotifyRecord& record) {
  const NotifyFields fields = DecodeNotifyRecord(record);
  // Testing added_ keeps a zero window and id from matching the initial zeros.
  const bool same = added_ && fields.hWnd == hWnd_ && fields.uID == uID_;
  switch (dwMessage) {
    case notify_message::kAdd:
      if (added_ || fields.cbSize != kNotifyRecordSize) return Change::kRefused;
      added_ = true;
      hWnd_ = fields.hWnd;
      uID_ = fields.uID;
      break;
    case notify_message::kModify:
      if (!same) return Change::kRefused;
      break;
    case notify_message::kDelete:
      if (!same) return Change::kRefused;
      added_ = false;
      return Change::kRemoved;
    default:
      return Change::kRefused;
  }
  if (fields.uFlags & notify_flag::kIcon) icon_ = static_cast<std::int32_t>(fields.hIcon);
  if (fields.uFlags & notify_flag::kTip) tip_ = fields.szTip;
  return Change::kShown;
}

}  // namespace lumeroth
