/*
 * Checks how LoadFont reads a text font into a FontTable, first with small files written by the
 * tests and then with the shipped font. The fixture keeps one table across loads, and its helpers
 * write a file, load it, return a thrown Failure as a value and spell a glyph as a string. Since
 * the table outlives a failed load, tests can also check what was stored before the failure. The
 * shipped font is checked both as loaded and as raw text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "graphics/font_table.h"
#include "graphics/vfd_text.h"
#include "platform/failure.h"

namespace lumeroth {
namespace {

namespace fs = std::filesystem;

// Each test writes its font files into a folder of its own; the tests run in parallel.
class LoadFontTest : public ::testing::Test {
 protected:
  LoadFontTest() {
    std::random_device random;
    dir_ = fs::temp_directory_path() /
           ("lumeroth-load-font-" + std::to_string(random()) + "-" + std::to_string(random()));
    fs::create_directories(dir_);
  }
  // One test takes all permissions from locked.dat, so they are given back before the folder is
  // removed. In the other tests that file does not exist; the error then goes into `ignored`
  // instead of being thrown from the destructor.
  ~LoadFontTest() override {
    std::error_code ignored;
    fs::permissions(dir_ / "locked.dat", fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }

  // Binary mode keeps CR LF and lone LF exactly as given on every platform. The temporary stream
  // is closed at the end of its statement, so the content is written out before the caller opens
  // the path. A second call with the same name replaces the file.
  std::string Write(const std::string& content, const std::string& name = "font.dat") {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  // Loads `content` as a 5 x 7 font and returns the failure it raises, if any.
  std::optional<Failure> Load(const std::string& content) { return LoadPath(Write(content)); }

  // table_ is not reset here, neither before the load nor after a failure, so what it holds
  // afterwards is LoadFont's own doing.
  std::optional<Failure> LoadPath(const std::string& path) {
    try {
      LoadFont(path, table_, 5, 7);
    } catch (const Failure& failure) {
      return failure;
    }
    return std::nullopt;
  }

  // The glyph of `code` as 7 rows of '0'/'1'.
  std::string Glyph(int code) const {
    std::string out;
    // The loop follows the table's own size, so a glyph of another size gives a different string
    // and cannot match a 5 x 7 one.
    for (int r = 0; r < table_.Rows(); ++r) {
      for (int c = 0; c < table_.Columns(); ++c) out += table_.Get(code, r, c) ? '1' : '0';
      out += '|';
    }
    return out;
  }

  bool Blank() const {
    for (int code = 0; code < FontTable::kCodes; ++code) {
      if (Glyph(code) != kEmpty) return false;
    }
    return true;
  }

  static constexpr char kEmpty[] = "00000|00000|00000|00000|00000|00000|00000|";

  fs::path dir_;
  FontTable table_;
};

// An entry in the file's own form, CR LF ends.
std::string Entry(const std::string& header, const char* const (&rows)[7]) {
  std::string out = header + "\r\n";
  for (const char* row : rows) out += std::string(row) + "\r\n";
  return out;
}

const char* const kA[7] = {"01110", "10001", "10001", "11111", "10001", "10001", "10001"};
const char* const kB[7] = {"11110", "10001", "11110", "10001", "10001", "10001", "11110"};
const char kGlyphA[] = "01110|10001|10001|11111|10001|10001|10001|";
const char kGlyphB[] = "11110|10001|11110|10001|10001|10001|11110|";

TEST_F(LoadFontTest, DigitsOneToNineAreLitAndCharactersAfterTheFifthAreIgnored) {
  const char* const rows[7] = {"01234",         "56789", "00000x", "10000@@@",
                               "00001 comment", "90009", "11111"};
  ASSERT_FALSE(Load(Entry("@65", rows)));
  EXPECT_EQ(Glyph(65), "01111|11111|00000|10000|00001|10001|11111|");
  EXPECT_TRUE(table_.Defined(65));
  EXPECT_FALSE(table_.Defined(66));
  EXPECT_EQ(Glyph(66), kEmpty);
}

TEST_F(LoadFontTest, LfLineEndsLoadLikeCrLf) {
  const std::string crlf = "comment\r\n" + Entry("@65", kA) + "\r\n" + Entry("@66", kB);
  std::string lf;
  for (char ch : crlf) {
    if (ch != '\r') lf += ch;
  }
  ASSERT_FALSE(Load(lf));
  EXPECT_EQ(Glyph(65), kGlyphA);
  EXPECT_EQ(Glyph(66), kGlyphB);
  // The last row line needs no line end at all.
  ASSERT_FALSE(Load(crlf.substr(0, crlf.size() - 2)));
  EXPECT_EQ(Glyph(66), kGlyphB);
}

TEST_F(LoadFontTest, SkippedLinesDuplicatesAndAHeaderRightAfterTheSeventhRow) {
  const char* const blankA[7] = {"00000", "00000", "00000", "00000", "00000", "00000", "00000"};
  // A header needs its at sign in the first column; with blanks before it the line is skipped,
  // otherwise its text would raise a type mismatch. The second entry for 65 has no lit pixel, yet
  // the code stays defined, so Defined does not depend on lit pixels.
  const std::string file = "Lumeroth test font\r\n\r\n  @ not a header\r\n" + Entry("@65", kA) +
                           "between entries\r\n" + Entry("@66", kB) + Entry("@65", blankA) +
                           Entry("@67", kA);
  ASSERT_FALSE(Load(file));
  EXPECT_EQ(Glyph(65), kEmpty) << "the later entry overwrites all 35 pixels";
  EXPECT_TRUE(table_.Defined(65));
  EXPECT_EQ(Glyph(66), kGlyphB);
  EXPECT_EQ(Glyph(67), kGlyphA);
}

TEST_F(LoadFontTest, AFileWithoutEntriesLoadsBlank) {
  for (const std::string content : {"", "\r\n", "just a comment\r\n01110\r\n"}) {
    ASSERT_FALSE(Load(content)) << content;
    EXPECT_TRUE(table_.Created());
    EXPECT_EQ(table_.Rows(), 7);
    EXPECT_EQ(table_.Columns(), 5);
    EXPECT_TRUE(Blank());
  }
}

TEST_F(LoadFontTest, ReloadingStartsFromABlankTable) {
  ASSERT_FALSE(Load(Entry("@65", kA)));
  ASSERT_FALSE(Load(Entry("@66", kB)));
  EXPECT_EQ(Glyph(65), kEmpty);
  EXPECT_FALSE(table_.Defined(65));
  EXPECT_EQ(Glyph(66), kGlyphB);
}

TEST_F(LoadFontTest, OtherGlyphSizesReadThatManyRowsAndColumns) {
  FontTable small;
  // With three columns the 5 in 0405 is ignored, and with two rows per entry @49 is taken as the
  // next header instead of a third row.
  LoadFont(Write("@48\r\n123\r\n0405\r\n@49\r\n100\r\n001\r\n"), small, 3, 2);
  EXPECT_EQ(small.Columns(), 3);
  EXPECT_EQ(small.Rows(), 2);
  EXPECT_TRUE(small.Get(48, 0, 2));
  EXPECT_FALSE(small.Get(48, 1, 0));
  EXPECT_TRUE(small.Get(48, 1, 1));
  EXPECT_TRUE(small.Get(49, 1, 2));
  EXPECT_THROW(small.Get(48, 0, 3), Failure);
  EXPECT_THROW(small.Get(48, 2, 0), Failure);
}

// How the text after the at sign is read: like a BASIC integer conversion.
TEST_F(LoadFontTest, HeaderNumbers) {
  struct Case {
    const char* header;
    int code;  // -1: type mismatch
  };
  // Halves round to the even neighbour: 65.5 and 66.5 both give 66, and .5 gives 0. Blanks may
  // stand before or after the number but may not split it or follow its sign. In the last case the
  // header ends in CR CR LF; only one CR belongs to the line end, and the other makes the text
  // invalid.
  for (const Case& c :
       {Case{"@65", 65},   Case{"@065", 65},      Case{"@ 65", 65},     Case{"@65 \t", 65},
        Case{"@+65", 65},  Case{"@65.", 65},      Case{"@65.4999", 65}, Case{"@65.5", 66},
        Case{"@66.5", 66}, Case{"@64.50001", 65}, Case{"@.5", 0},       Case{"@-0.5", 0},
        Case{"@-0", 0},    Case{"@6 5", -1},      Case{"@65a", -1},     Case{"@0x41", -1},
        Case{"@1e2", -1},  Case{"@+", -1},        Case{"@-", -1},       Case{"@.", -1},
        Case{"@ ", -1},    Case{"@- 5", -1},      Case{"@6.5.", -1},    Case{"@++6", -1},
        Case{"@65\r", -1}}) {
    const auto failure = Load(Entry(c.header, kA));
    if (c.code < 0) {
      ASSERT_TRUE(failure) << c.header;
      EXPECT_EQ(failure->Number(), failure_number::kTypeMismatch) << c.header;
    } else {
      ASSERT_FALSE(failure) << c.header << ": " << failure->what();
      EXPECT_EQ(Glyph(c.code), kGlyphA) << c.header;
    }
  }
}

TEST_F(LoadFontTest, FailuresOfTheFileContent) {
  const char* const shortRow[7] = {"01110", "1000", "10001", "11111", "10001", "10001", "10001"};
  const char* const blankInRow[7] = {"01110", "10 01", "10001", "11111", "10001", "10001", "10001"};
  // The last three rows are too short as well, but reading stops at the o in the third row, so
  // they are never reached.
  const char* const letterInRow[7] = {"01110", "10001", "1o001", "11111", "1", "1", "1"};
  const char* const stopInRow[7] = {"01110", "10001", "10001", "11111", "10001", "10001", "1000."};
  const char* const headerAsRow[7] = {"01110", "10001", "10001", "11111", "10001", "10001", "@66"};
  struct Case {
    std::string content;
    std::int32_t number;
    const char* description;
    const char* glyphAfter;  // what the failing entry's code holds afterwards
    int code;
  };
  const std::string before = Entry("@66", kB);  // must survive every failure below
  const Case cases[] = {
      {before + "@65\r\n01110\r\n10001\r\n", failure_number::kInputPastEndOfFile,
       "Input past end of file (line 9: the file ends after 2 of the 7 row lines of character "
       "code 65)",
       "01110|10001|00000|00000|00000|00000|00000|", 65},
      {before + "@65\r\n", failure_number::kInputPastEndOfFile, "after 0 of the 7 row lines",
       kEmpty, 65},
      {before + Entry("@A", kA), failure_number::kTypeMismatch,
       "Type mismatch (line 9: header '@A' does not hold a number)", kEmpty, 65},
      {before + Entry("@", kA), failure_number::kTypeMismatch,
       "Type mismatch (line 9: header '@' holds no character code)", kEmpty, 65},
      {before + Entry("@70000", kA), failure_number::kOverflow,
       "Overflow (line 9: character code in '@70000' is outside -32768..32767)", kEmpty, 65},
      {before + Entry("@32767.5", kA), failure_number::kOverflow, "outside -32768..32767", kEmpty,
       65},
      {before + Entry("@99999999999999999999999", kA), failure_number::kOverflow, "Overflow",
       kEmpty, 65},
      {before + Entry("@256", kA), failure_number::kIndexOutOfRange,
       "Index out of range (line 9: character code 256 is outside 0..255)", kEmpty, 65},
      {before + Entry("@-1", kA), failure_number::kIndexOutOfRange, "code -1 is outside 0..255",
       kEmpty, 65},
      {before + Entry("@65", shortRow), failure_number::kTypeMismatch,
       "Type mismatch (line 11: row '1000' is shorter than 5 characters)",
       "01110|10000|00000|00000|00000|00000|00000|", 65},
      {before + Entry("@65", blankInRow), failure_number::kTypeMismatch,
       "Type mismatch (line 11: row '10 01' holds ' ' in column 3, which is not a digit)",
       "01110|10000|00000|00000|00000|00000|00000|", 65},
      {before + Entry("@65", letterInRow), failure_number::kTypeMismatch, "holds 'o' in column 2",
       "01110|10001|10000|00000|00000|00000|00000|", 65},
      {before + Entry("@65", stopInRow), failure_number::kTypeMismatch, "holds '.' in column 5",
       "01110|10001|10001|11111|10001|10001|10000|", 65},
      // A seventh row line is a row even when it starts with the at sign.
      {before + Entry("@65", headerAsRow), failure_number::kTypeMismatch,
       "line 16: row '@66' holds '@' in column 1", "01110|10001|10001|11111|10001|10001|00000|",
       65},
      {before + "@65\r\n\x01\x02\r\n", failure_number::kTypeMismatch,
       "row '\\x01\\x02' holds '\\x01' in column 1", kEmpty, 65},
  };
  for (const Case& c : cases) {
    const auto failure = Load(c.content);
    ASSERT_TRUE(failure) << c.content;
    EXPECT_EQ(failure->Number(), c.number) << c.content;
    EXPECT_NE(failure->Description().find(c.description), std::string::npos)
        << failure->Description();
    EXPECT_EQ(Glyph(66), kGlyphB) << "the table keeps what was loaded";
    EXPECT_EQ(Glyph(c.code), c.glyphAfter) << c.content;
  }
}

// With valid rows, as for @256 above, the code itself is reported; here the trouble in the rows
// comes first.
TEST_F(LoadFontTest, AnOutOfRangeCodeFailsAtTheEntrysFirstPixel) {
  // Row lines are read and their first character converted before the first pixel is stored.
  auto failure = Load("@300\r\n");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Number(), failure_number::kInputPastEndOfFile);
  failure = Load("@300\r\nx0000\r\n");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Number(), failure_number::kTypeMismatch);
}

TEST_F(LoadFontTest, FilesThatCannotBeOpened) {
  // A loaded glyph must be there first, or the blank check after the missing file would prove
  // nothing.
  ASSERT_FALSE(Load(Entry("@65", kA)));

  auto failure = LoadPath((dir_ / "missing.dat").string());
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Number(), failure_number::kFileNotFound);
  EXPECT_EQ(failure->Description(),
            "File not found (" + (dir_ / "missing.dat").string() + ": No such file or directory)");
  EXPECT_TRUE(table_.Created());
  EXPECT_TRUE(Blank()) << "recreated before the file is opened";

  // The number depends on what is missing: here the folder, above only the file. Next, an ordinary
  // file stands where a folder is needed, which counts as a missing folder too.
  failure = LoadPath((dir_ / "no-such-folder" / "font.dat").string());
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Number(), failure_number::kPathNotFound);

  failure = LoadPath((fs::path(Write("x")) / "font.dat").string());
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Number(), failure_number::kPathNotFound) << failure->what();

  failure = LoadPath(dir_.string());
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Number(), failure_number::kPathFileAccessError);
  EXPECT_NE(failure->Description().find("Is a directory"), std::string::npos);
}

TEST_F(LoadFontTest, LongLinesLoadAndAreQuotedShort) {
  const std::string blanks(100000, ' ');
  const std::string tail(100000, '7');
  // Blanks around 65 make this header over 200000 characters long, and each row runs on for 100000
  // digits past its fifth, so line length has no small limit.
  std::string file = "@" + blanks + "65" + blanks + "\r\n";
  for (const char* row : kA) file += row + tail + "\r\n";
  ASSERT_FALSE(Load(file));
  EXPECT_EQ(Glyph(65), kGlyphA);

  const auto failure = Load("@65\r\n01x00" + tail + "\r\n");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Description(),
            "Type mismatch (line 2: row '01x0077777777777777777777777777777777777...' holds 'x' "
            "in column 3, which is not a digit)");
}

TEST_F(LoadFontTest, AReadErrorIsAPathFileAccessError) {
  // Reading a process's own memory file from offset 0 fails with an I/O error on Linux.
  const fs::path unreadable = "/proc/self/mem";
  if (!fs::exists(unreadable)) GTEST_SKIP() << "no file that opens but cannot be read";
  const auto failure = LoadPath(unreadable.string());
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Number(), failure_number::kPathFileAccessError);
  EXPECT_NE(failure->Description().find("cannot read"), std::string::npos);
}

TEST_F(LoadFontTest, AFileThatMayNotBeReadIsPermissionDenied) {
  // The name must stay locked.dat, the one whose permissions the destructor restores.
  const std::string path = Write(Entry("@65", kA), "locked.dat");
  fs::permissions(path, fs::perms::none);
  // A process with root rights can open the file in spite of its permissions, and then there is no
  // failure to observe.
  if (std::ifstream(path).is_open()) GTEST_SKIP() << "running with the right to read anything";
  const auto failure = LoadPath(path);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Number(), failure_number::kPermissionDenied);
  EXPECT_NE(failure->Description().find("Permission denied"), std::string::npos);
}

TEST(ShippedFont, DefinesEveryPrintableAsciiCharacter) {
  FontTable table;
  LoadFont(LUMEROTH_FONT_PATH, table, 5, 7);
  // A space has no lit pixels, so this is the only sign here that its entry exists.
  EXPECT_TRUE(table.Defined(32));
  for (int code = 0; code < FontTable::kCodes; ++code) {
    int lit = 0;
    for (int r = 0; r < 7; ++r) {
      for (int c = 0; c < 5; ++c) lit += table.Get(code, r, c) ? 1 : 0;
    }
    if (code >= 33 && code <= 126) {
      EXPECT_GT(lit, 0) << "code " << code;
    } else {
      EXPECT_EQ(lit, 0) << "code " << code;
    }
  }
}

TEST(ShippedFont, IsTidy) {
  // One entry per code 32..126, in order, CR LF ends, nothing but a comment line on top.
  std::ifstream in(LUMEROTH_FONT_PATH, std::ios::binary);
  // If the file cannot be opened, text is empty, the loop is skipped and the header comparison at
  // the end fails.
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string expected_headers;
  std::string headers;
  // Appended piece by piece: GCC 12 at -O3 warns falsely on "@" + std::to_string(code).
  for (int code = 32; code <= 126; ++code) {
    expected_headers += '@';
    expected_headers += std::to_string(code);
    expected_headers += ' ';
  }
  std::size_t at = 0;
  int line = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    // Stopping here matters: npos + 2 wraps round to 1, and the loop could start over without end.
    // The last line needs its CR LF as well.
    ASSERT_NE(end, std::string::npos) << "line " << line + 1 << " lacks CR LF";
    const std::string content = text.substr(at, end - at);
    EXPECT_EQ(content.find_first_of("\r\n"), std::string::npos) << "line " << line + 1;
    if (line > 0 && (line - 1) % 8 == 0) {
      headers += content + " ";
    } else if (line > 0) {
      EXPECT_EQ(content.size(), 5u) << "line " << line + 1;
      EXPECT_EQ(content.find_first_not_of("01"), std::string::npos) << "line " << line + 1;
    }
    at = end + 2;
    ++line;
  }
  EXPECT_EQ(headers, expected_headers);
}

}  // namespace
}  // namespace lumeroth
