#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "graphics/vfd_text.h"
#include "platform/failure.h"

namespace lumeroth {
namespace {

constexpr char kHeaderMark = '@';
// Longest piece of a line quoted in a failure's description.
constexpr std::size_t kQuotedChars = 40;
// A header's whole part stops growing here; anything this large is an overflow anyway.
constexpr std::int64_t kWholeCeiling = 1'000'000;

[[noreturn]] void Raise(std::int32_t number, const std::string& detail) {
  throw Failure(number, std::string(DescribeFailure(number)) + " (" + detail + ")");
}

// The line as a person reads it in the description: quoted, bytes that do not print shown as
// \xNN, long lines cut short.
std::string Quote(std::string_view line) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "'";
  for (std::size_t i = 0; i < line.size() && i < kQuotedChars; ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  if (line.size() > kQuotedChars) out += "...";
  out += "'";
  return out;
}

std::string Line(int number) {
  return "line " + std::to_string(number) + ": ";
}

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}
bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t';
}

enum class CodeText { kNumber, kNotANumber, kOverflow };

// A header's character code is read like a BASIC integer conversion: blanks around it, one
// sign and a fraction are allowed, the fraction rounded half-even ("65.5" is 66, "66.5" is
// 66); anything else (no digit, letters, an exponent, inner blanks) is not a number.
CodeText ReadCode(std::string_view text, std::int16_t& code) {
  std::size_t at = 0;
  std::size_t end = text.size();
  while (at < end && IsBlank(text[at])) ++at;
  while (end > at && IsBlank(text[end - 1])) --end;

  bool negative = false;
  if (at < end && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }

  bool anyDigit = false;
  std::int64_t whole = 0;
  for (; at < end && IsDigit(text[at]); ++at) {
    anyDigit = true;
    if (whole < kWholeCeiling) whole = whole * 10 + (text[at] - '0');
  }

  int firstFraction = 0;  // the digit that decides the rounding
  bool moreFraction = false;
  if (at < end && text[at] == '.') {
    ++at;
    for (bool first = true; at < end && IsDigit(text[at]); ++at, first = false) {
      anyDigit = true;
      if (first) {
        firstFraction = text[at] - '0';
      } else if (text[at] != '0') {
        moreFraction = true;
      }
    }
  }
  if (at != end || !anyDigit) return CodeText::kNotANumber;

  const bool tie = firstFraction == 5 && !moreFraction;
  if (firstFraction > 5 || (firstFraction == 5 && moreFraction) || (tie && whole % 2 == 1)) {
    ++whole;
  }
  const std::int64_t value = negative ? -whole : whole;
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max())
    return CodeText::kOverflow;
  code = static_cast<std::int16_t>(value);
  return CodeText::kNumber;
}

[[noreturn]] void RaiseOpenFailure(const std::string& path, std::error_code reason) {
  const std::string detail = path + ": " + reason.message();
  if (reason == std::errc::no_such_file_or_directory) {
    // The OS says the same for a missing file and a missing folder; tell them apart.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (folder.empty() || std::filesystem::is_directory(folder, ignored)) {
      Raise(failure_number::kFileNotFound, detail);
    }
    Raise(failure_number::kPathNotFound, detail);
  }
  if (reason == std::errc::not_a_directory) Raise(failure_number::kPathNotFound, detail);
  if (reason == std::errc::permission_denied || reason == std::errc::operation_not_permitted) {
    Raise(failure_number::kPermissionDenied, detail);
  }
  Raise(failure_number::kPathFileAccessError, detail);
}

// Sequential line input that counts lines and takes CR LF and LF ends alike.
class LineReader {
 public:
  LineReader(std::ifstream& in, const std::string& path) : in_(in), path_(path) {}

  bool AtEnd() {
    const bool end = in_.peek() == std::ifstream::traits_type::eof();
    CheckRead();
    return end;
  }

  // False at the end of the file.
  bool Read(std::string& line) {
    if (!std::getline(in_, line)) {
      CheckRead();
      return false;
    }
    ++number_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }

  int Number() const { return number_; }

 private:
  void CheckRead() {
    if (!in_.bad()) return;
    const std::error_code reason(errno, std::generic_category());
    Raise(failure_number::kPathFileAccessError,
          path_ + ": cannot read after line " + std::to_string(number_) + ": " + reason.message());
  }

  std::ifstream& in_;
  const std::string& path_;
  int number_ = 0;
};

}  // namespace

void LoadFont(const std::string& sPath, FontTable& table, std::int16_t iColumns,
              std::int16_t iRows) {
  // Blank before the file is opened: a load that fails leaves a blank or partly filled table.
  table.Create(iColumns, iRows);

  errno = 0;
  std::ifstream in(sPath, std::ios::binary);
  if (!in.is_open()) {
    RaiseOpenFailure(sPath, std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
  }
  std::error_code ignored;
  if (std::filesystem::is_directory(sPath, ignored)) {
    RaiseOpenFailure(sPath, std::make_error_code(std::errc::is_a_directory));
  }

  LineReader reader(in, sPath);
  std::string line;
  while (!reader.AtEnd()) {
    if (!reader.Read(line)) break;
    if (line.empty() || line[0] != kHeaderMark) continue;

    const int header = reader.Number();
    std::int16_t code = 0;
    switch (ReadCode(std::string_view(line).substr(1), code)) {
      case CodeText::kNumber:
        break;
      case CodeText::kNotANumber:
        Raise(failure_number::kTypeMismatch,
              Line(header) + "header " + Quote(line) +
                  (line.size() == 1 ? " holds no character code" : " does not hold a number"));
      case CodeText::kOverflow:
        Raise(failure_number::kOverflow,
              Line(header) + "character code in " + Quote(line) + " is outside -32768..32767");
    }

    // Seven lines are rows whatever they hold, even one that starts with the header mark.
    for (int r = 0; r < iRows; ++r) {
      if (!reader.Read(line)) {
        Raise(failure_number::kInputPastEndOfFile,
              Line(header) + "the file ends after " + std::to_string(r) + " of the " +
                  std::to_string(iRows) + " row lines of character code " + std::to_string(code));
      }
      for (int c = 0; c < iColumns; ++c) {
        if (static_cast<std::size_t>(c) >= line.size()) {
          Raise(failure_number::kTypeMismatch, Line(reader.Number()) + "row " + Quote(line) +
                                                   " is shorter than " + std::to_string(iColumns) +
                                                   " characters");
        }
        const char pixel = line[static_cast<std::size_t>(c)];
        if (!IsDigit(pixel)) {
          Raise(failure_number::kTypeMismatch, Line(reader.Number()) + "row " + Quote(line) +
                                                   " holds " + Quote(std::string_view(&pixel, 1)) +
                                                   " in column " + std::to_string(c + 1) +
                                                   ", which is not a digit");
        }
        if (code < 0 || code >= FontTable::kCodes) {
          Raise(failure_number::kIndexOutOfRange,
                Line(header) + "character code " + std::to_string(code) + " is outside 0..255");
        }
        table.Set(code, r, c, pixel != '0');
      }
    }
  }
}

}  // namespace lumeroth
