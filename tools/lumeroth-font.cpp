// Font preview for people who edit font.dat: loads the file as the monitor does and writes
// a 128 x 64 picture as text PBM (P1) to standard output, either of a text drawn as the
// monitor draws it or, without a text, of every glyph the file defines.
//
//   lumeroth-font FILE [TEXT] [--at X,Y] [--field WIDTH] [--align left|right|centre] [--page N]
//
// Exit status: 0 with the picture, 1 when loading or drawing fails ("lumeroth-font: N -
// description" on standard error), 2 for a bad command line (naming what was wrong).

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/display_buffer.h"
#include "graphics/vfd_text.h"
#include "platform/failure.h"
#include "virtual_display/pbm.h"

namespace {

using lumeroth::FontTable;
using lumeroth::PixelBuffer;

constexpr std::int16_t kGlyphColumns = 5;
constexpr std::int16_t kGlyphRows = 7;

// The glyph sheet: rows of cells 6 pixels apart, bands 8 pixels apart, one column of margin
// on the left so the 21 cells of a row sit in the middle of the 128 columns.
constexpr int kSheetColumns = 21;
// Eight bands of 8 pixels fill the 64 rows of the picture exactly.
constexpr int kSheetRows = 8;
// A glyph of 5 x 7 in a cell of 6 x 8 leaves one blank column and one blank row between
// neighbours.
constexpr int kSheetAdvance = 6;
constexpr int kSheetBand = 8;
constexpr int kSheetLeft = 1;
// 21 * 8 = 168. The usage text spells this number out, so the two must change together.
constexpr int kGlyphsPerPage = kSheetColumns * kSheetRows;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "usage: lumeroth-font FILE [TEXT] [--at X,Y] [--field WIDTH] [--align left|right|centre]\n"
    "                     [--page N] [--help] [--version]\n"
    "Loads the 5x7 font FILE and writes a 128x64 picture as text PBM (P1) to standard output.\n"
    "With TEXT: the text drawn at X,Y (default 0,0), in a field of WIDTH pixels (default 0,\n"
    "no field) with the given alignment (default left), as the monitor draws it.\n"
    "Without TEXT: every glyph FILE defines, in code order, 168 to a picture; --page N\n"
    "(default 1) picks the picture when there are more.\n"
    "Use -- before a TEXT that starts with a dash.\n"
    "\n"
    "  --help     show this and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 with the picture, 1 when the font cannot be loaded or the text cannot be\n"
    "drawn, 2 for a bad command line.\n";

// text and page are optional so that "not given" can be told from a value: an empty TEXT still
// counts as a text, and a page given along with a TEXT can be refused.
struct Options {
  std::string file;
  std::optional<std::string> text;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t width = 0;
  std::int32_t align = lumeroth::text_align::kLeft;
  std::optional<int> page;
};

// Reads into an int first, so that 40000 is seen to be out of range before it is narrowed. The
// whole text must be a number: "-5" passes, while "", "+5" and "12a" give nothing.
std::optional<std::int16_t> ParseInt16(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(value);
}

std::string Quoted(std::string_view value) {
  return "'" + std::string(value) + "'";
}

// The options, or a one-line reason why the command line is not usable, naming the option
// and the value that was wrong.
std::optional<Options> ParseArguments(const std::vector<std::string_view>& args,
                                      std::string& problem) {
  Options options;
  // Options may stand before, between or after FILE and TEXT, so these are collected first and
  // judged after the loop. An option given twice keeps its last value.
  std::vector<std::string_view> positional;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // An empty argument or a lone "-" is positional. Anything longer with a leading dash is taken
    // for an option, so a TEXT such as "-5" needs "--" before it.
    if (optionsEnded || arg.size() < 2 || arg.substr(0, 1) != "-") {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::optional<std::string_view> attached;  // --field=40
    if (const std::size_t equals = arg.find('=');
        arg.starts_with("--") && equals != std::string_view::npos) {
      // The value must be taken before arg is cut down to the name. Only the first "=" splits, and
      // "--field=" gives an empty value, which is refused as a number later on.
      attached = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    }
    // Tested before the value is looked for, so that an unknown option at the end of the line is
    // reported as unknown and not as lacking a value.
    if (arg != "--at" && arg != "--field" && arg != "--align" && arg != "--page") {
      problem = "unknown option " + Quoted(arg);
      return std::nullopt;
    }
    if (!attached && i + 1 >= args.size()) {
      problem = std::string(arg) + " needs a value";
      return std::nullopt;
    }
    // The next argument is used up whatever it looks like, which lets "--at -3,4" work.
    const std::string_view value = attached ? *attached : args[++i];
    if (arg == "--at") {
      const std::size_t comma = value.find(',');
      // Without a comma this reads the whole value as X, but Y is then empty and the option is
      // refused. In "3,4,5" the Y part is "4,5", which is refused too.
      const auto x = ParseInt16(value.substr(0, comma));
      const auto y =
          comma == std::string_view::npos ? std::nullopt : ParseInt16(value.substr(comma + 1));
      if (!x || !y) {
        problem = "--at: " + Quoted(value) + " is not X,Y (two whole numbers in -32768..32767)";
        return std::nullopt;
      }
      options.x = *x;
      options.y = *y;
    } else if (arg == "--field") {
      const auto width = ParseInt16(value);
      if (!width) {
        problem = "--field: " + Quoted(value) + " is not a whole number in -32768..32767";
        return std::nullopt;
      }
      options.width = *width;
    } else if (arg == "--align") {
      if (value == "left") {
        options.align = lumeroth::text_align::kLeft;
      } else if (value == "right") {
        options.align = lumeroth::text_align::kRight;
      } else if (value == "centre") {
        options.align = lumeroth::text_align::kCentre;
      } else {
        problem = "--align: " + Quoted(value) + " is not left, right or centre";
        return std::nullopt;
      }
    } else {
      // The 16-bit limit on the page also keeps the glyph arithmetic in DrawSheet far inside the
      // range of an int.
      const auto page = ParseInt16(value);
      if (!page || *page < 1) {
        problem = "--page: " + Quoted(value) + " is not a page number from 1";
        return std::nullopt;
      }
      options.page = *page;
    }
  }
  if (positional.empty()) {
    problem = "FILE is missing";
    return std::nullopt;
  }
  if (positional.size() > 2) {
    problem = "unexpected argument " + Quoted(positional[2]) + " (one FILE and one TEXT at most)";
    return std::nullopt;
  }
  options.file = std::string(positional[0]);
  // Refused here so that an empty name counts as a bad command line (2) and does not get as far as
  // loading.
  if (options.file.empty()) {
    problem = "FILE: the file name is empty";
    return std::nullopt;
  }
  if (positional.size() == 2) options.text = std::string(positional[1]);
  if (options.text && options.page) {
    problem = "--page is for the glyph sheet, without TEXT";
    return std::nullopt;
  }
  return options;
}

// Returns the exit status, so that main can report and leave in one statement.
int Usage(const std::string& problem) {
  std::cerr << "lumeroth-font: " << problem
            << "\nTry 'lumeroth-font --help' for more information.\n";
  return kExitUsage;
}

// Draws one page of the glyph sheet; false when the page does not exist.
bool DrawSheet(PixelBuffer& picture, const FontTable& table, int page) {
  // Only defined codes are listed, in ascending order. Gaps close up, so a glyph's place on the
  // sheet does not give its code.
  std::vector<int> codes;
  for (int code = 0; code < FontTable::kCodes; ++code) {
    if (table.Defined(code)) codes.push_back(code);
  }
  const int count = static_cast<int>(codes.size());
  // Rounds up: 168 glyphs make (168 + 167) / 168 = 1 page, 169 make 2. A font without glyphs still
  // has page 1, which comes out blank.
  const int pages = count == 0 ? 1 : (count + kGlyphsPerPage - 1) / kGlyphsPerPage;
  if (page > pages) {
    std::cerr << "lumeroth-font: the font defines " << count << " glyphs, page " << page
              << " does not exist (pages 1.." << pages << ")\n";
    return false;
  }
  const int first = (page - 1) * kGlyphsPerPage;
  // The last page may be short: with 200 glyphs, page 2 runs from index 168 up to but not
  // including 200.
  const int last = std::min(count, first + kGlyphsPerPage);
  for (int k = first; k < last; ++k) {
    const char ch =
        static_cast<char>(static_cast<unsigned char>(codes[static_cast<std::size_t>(k)]));
    // Slots fill a row from left to right, then the next band: slot 23 is column 2 of band 1,
    // drawn at x = 1 + 6 * 2 = 13, y = 8.
    const int slot = k - first;
    lumeroth::DrawText(
        picture, std::string_view(&ch, 1), table,
        static_cast<std::int16_t>(kSheetLeft + kSheetAdvance * (slot % kSheetColumns)),
        static_cast<std::int16_t>(kSheetBand * (slot / kSheetColumns)), 0,
        lumeroth::text_align::kLeft, false);
  }
  // Goes to standard error because standard output carries the picture. Glyphs are counted from 1
  // here, so page 2 of 200 glyphs reads 169..200.
  if (pages > 1) {
    std::cerr << "lumeroth-font: page " << page << " of " << pages << ", glyphs " << first + 1
              << ".." << last << " of " << count << "\n";
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // Looked for ahead of the real parsing, so --help and --version work even when the rest of the
  // line is wrong.
  for (const std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      // Flushing here makes a failed write show in the exit status.
      return std::cout.flush() ? 0 : kExitFailure;
    }
    if (arg == "--version") {
      std::cout << "lumeroth-font " LUMEROTH_VERSION_TEXT "\n";
      return std::cout.flush() ? 0 : kExitFailure;
    }
    // Whatever follows "--" is positional, so "--help" may be a TEXT there.
    if (arg == "--") break;
  }
  std::string problem;
  const std::optional<Options> options = ParseArguments(args, problem);
  if (!options) return Usage(problem);

  // The picture is finished in memory before anything is printed, so a failure in loading or
  // drawing leaves standard output empty.
  PixelBuffer picture;
  try {
    FontTable table;
    lumeroth::LoadFont(options->file, table, kGlyphColumns, kGlyphRows);
    if (options->text) {
      lumeroth::DrawText(picture, *options->text, table, options->x, options->y, options->width,
                         options->align, false);
    } else if (!DrawSheet(picture, table, options->page.value_or(1))) {
      // A page that does not exist counts as a bad command line; DrawSheet has already printed the
      // reason.
      return kExitUsage;
    }
  } catch (const lumeroth::Failure& failure) {
    std::cerr << "lumeroth-font: " << failure.Number() << " - " << failure.Description() << "\n";
    return kExitFailure;
  }

  // The flush comes before the test because a full disk or closed pipe may not show until the
  // buffered text is really written.
  std::cout << lumeroth::ToPbm(picture) << std::flush;
  if (!std::cout) {
    std::cerr << "lumeroth-font: cannot write the picture to standard output\n";
    return kExitFailure;
  }
  return 0;
}
