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
#include "platform/utf8_path.h"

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
std::string Quote(std::string_view line, bool longer = false) {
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
  if (line.size() > kQuotedChars || longer) out += "...";
  out += "'";
  return out;
}

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}
bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t';
}

enum class CodeText { kNumber, kNotANumber, kOverflow };

// The text after a header's at sign, read like a BASIC integer conversion: blanks around it,
// one sign and a fraction are allowed, the fraction rounded half-even ("65.5" is 66, "66.5"
// is 66); anything else (no digit, letters, an exponent, inner blanks) is not a number.
// Scanned a character at a time as the line is read, so a header of any length needs no
// more memory than a short one.
class CodeScanner {
 public:
  void Take(char ch) {
    const bool digit = IsDigit(ch);
    switch (state_) {
      case State::kLeading:
        if (IsBlank(ch)) return;
        if (ch == '+' || ch == '-') {
          negative_ = ch == '-';
          state_ = State::kSign;
          return;
        }
        [[fallthrough]];
      case State::kSign:
      case State::kWhole:
        if (digit) {
          TakeWholeDigit(ch);
        } else if (ch == '.') {
          state_ = State::kFraction;
        } else {
          state_ = IsBlank(ch) && state_ == State::kWhole ? State::kTrailing : State::kBad;
        }
        return;
      case State::kFraction:
        if (digit) {
          TakeFractionDigit(ch);
        } else {
          state_ = IsBlank(ch) ? State::kTrailing : State::kBad;
        }
        return;
      case State::kTrailing:
        if (!IsBlank(ch)) state_ = State::kBad;
        return;
      case State::kBad:
        return;
    }
  }

  CodeText Result(std::int16_t& code) const {
    if (state_ == State::kBad || !anyDigit_) return CodeText::kNotANumber;
    std::int64_t whole = whole_;
    const bool tie = firstFraction_ == 5 && !moreFraction_;
    if (firstFraction_ > 5 || (firstFraction_ == 5 && moreFraction_) || (tie && whole % 2 == 1)) {
      ++whole;
    }
    const std::int64_t value = negative_ ? -whole : whole;
    if (value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max()) {
      return CodeText::kOverflow;
    }
    code = static_cast<std::int16_t>(value);
    return CodeText::kNumber;
  }

 private:
  enum class State { kLeading, kSign, kWhole, kFraction, kTrailing, kBad };

  void TakeWholeDigit(char ch) {
    anyDigit_ = true;
    state_ = State::kWhole;
    if (whole_ < kWholeCeiling) whole_ = whole_ * 10 + (ch - '0');
  }

  void TakeFractionDigit(char ch) {
    if (!seenFraction_) {
      firstFraction_ = ch - '0';
    } else if (ch != '0') {
      moreFraction_ = true;
    }
    anyDigit_ = true;
    seenFraction_ = true;
  }

  State state_ = State::kLeading;
  bool negative_ = false;
  bool anyDigit_ = false;
  std::int64_t whole_ = 0;
  bool seenFraction_ = false;
  int firstFraction_ = 0;  // the digit that decides the rounding
  bool moreFraction_ = false;
};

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

// One line of the file. Only its beginning is kept: rows use the first few characters and a
// description quotes a few more, so a line of any length costs no more than a short one.
struct FontLine {
  explicit FontLine(std::int16_t columns)
      : kept(columns > 0 && static_cast<std::size_t>(columns) > kQuotedChars
                 ? static_cast<std::size_t>(columns)
                 : kQuotedChars) {}

  std::size_t kept;
  std::string head;  // up to `kept` characters
  std::size_t length = 0;
  bool header = false;
  CodeScanner code;  // the characters after the at sign of a header
};

// Sequential line input that counts lines and takes CR LF and LF ends alike.
class LineReader {
 public:
  LineReader(std::ifstream& in, const std::string& path) : in_(*in.rdbuf()), path_(path) {}

  bool AtEnd() {
    return Guarded([this] { return in_.sgetc() == kEnd; });
  }

  // False at the end of the file.
  bool Read(FontLine& line) {
    return Guarded([&] {
      if (in_.sgetc() == kEnd) return false;
      line.head.clear();
      line.length = 0;
      line.header = false;
      line.code = CodeScanner();
      // One carriage return before the line end belongs to the end; it is held back until
      // the next character shows whether the line goes on.
      bool heldReturn = false;
      for (int ch = in_.sbumpc(); ch != kEnd && ch != '\n'; ch = in_.sbumpc()) {
        if (heldReturn) Take(line, '\r');
        heldReturn = ch == '\r';
        if (!heldReturn) Take(line, static_cast<char>(ch));
      }
      ++number_;
      return true;
    });
  }

  std::uint64_t Number() const { return number_; }

 private:
  static constexpr int kEnd = std::char_traits<char>::eof();

  static void Take(FontLine& line, char ch) {
    if (line.length == 0) {
      line.header = ch == kHeaderMark;
    } else if (line.header) {
      line.code.Take(ch);
    }
    if (line.head.size() < line.kept) line.head += ch;
    ++line.length;
  }

  // A read error of the file buffer arrives as an exception of the stream library.
  template <typename Step>
  bool Guarded(Step step) {
    try {
      return step();
    } catch (const std::ios_base::failure& error) {
      Raise(failure_number::kPathFileAccessError,
            path_ + ": cannot read after line " + std::to_string(number_) + ": " + error.what());
    }
  }

  std::streambuf& in_;
  const std::string& path_;
  std::uint64_t number_ = 0;
};

std::string Line(std::uint64_t number) {
  return "line " + std::to_string(number) + ": ";
}

std::string Quote(const FontLine& line) {
  return Quote(line.head, line.length > line.head.size());
}

}  // namespace

void LoadFont(const std::string& sPath, FontTable& table, std::int16_t iColumns,
              std::int16_t iRows) {
  // Blank before the file is opened: a load that fails leaves a blank or partly filled table.
  table.Create(iColumns, iRows);

  // Only a regular file is read: opening a named pipe would wait for a writer, and a device
  // such as /dev/zero never ends. Asking first blocks on neither.
  const std::filesystem::path path = PathFromUtf8(sPath);
  std::error_code statusError;
  const auto type = std::filesystem::status(path, statusError).type();
  if (!statusError) {
    if (type == std::filesystem::file_type::directory) {
      RaiseOpenFailure(sPath, std::make_error_code(std::errc::is_a_directory));
    }
    if (type != std::filesystem::file_type::regular) {
      const char* kind = type == std::filesystem::file_type::fifo        ? "a named pipe"
                         : type == std::filesystem::file_type::character ? "a character device"
                         : type == std::filesystem::file_type::block     ? "a block device"
                         : type == std::filesystem::file_type::socket    ? "a socket"
                                                                         : "not a file";
      Raise(failure_number::kPathFileAccessError, sPath + ": not a regular file (" + kind + ")");
    }
  }

  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    RaiseOpenFailure(sPath, std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
  }

  LineReader reader(in, sPath);
  FontLine line(iColumns);
  while (!reader.AtEnd()) {
    if (!reader.Read(line) || !line.header) continue;

    const std::uint64_t header = reader.Number();
    std::int16_t code = 0;
    switch (line.code.Result(code)) {
      case CodeText::kNumber:
        break;
      case CodeText::kNotANumber:
        Raise(failure_number::kTypeMismatch,
              Line(header) + "header " + Quote(line) +
                  (line.length == 1 ? " holds no character code" : " does not hold a number"));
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
        const auto column = static_cast<std::size_t>(c);
        if (column >= line.length) {
          Raise(failure_number::kTypeMismatch, Line(reader.Number()) + "row " + Quote(line) +
                                                   " is shorter than " + std::to_string(iColumns) +
                                                   " characters");
        }
        const char pixel = line.head[column];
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
