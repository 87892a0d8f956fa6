/*
 * Composes the terminal screen as a canvas and runs the message boxes, menus and dialogs shown on
 * it. Compose picks a picture size, draws the module and the tray, then fits one panel beside or
 * below them. Boxes and menus push a function that builds their panel onto the screen's overlays
 * and run the loop until a key closes them; dialogs stay in the screen's list and take keys
 * through Key. Render only asks the loop for a redraw, and Redraw hands the finished canvas to the
 * surface.
 */
#include "frontends/console/console_ui.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <utility>

#include "virtual_display/virtual_display.h"

namespace lumeroth::console {
namespace {

constexpr Style kPlain{};
constexpr Style kBoldStyle{colour::kDefault, colour::kDefault, attr::kBold};
constexpr Style kInverseStyle{colour::kDefault, colour::kDefault, attr::kInverse};
constexpr Style kDimStyle{colour::kDefault, colour::kDefault, attr::kDim};
constexpr Style kLinkStyle{12, colour::kDefault, attr::kUnderline};

// The characters of the drawing, with a plain-ASCII stand-in for terminals without UTF-8.
struct Glyphs {
  bool unicode;
  const char* Horizontal() const { return unicode ? "─" : "-"; }
  const char* Vertical() const { return unicode ? "│" : "|"; }
  const char* Corner(int which) const {
    static constexpr const char* kBox[] = {"┌", "┐", "└", "┘"};
    return unicode ? kBox[which] : "+";
  }
};

// How the module's 128 x 64 dots go into character cells.
enum class PictureMode { kHalfBlocks, kBraille, kTooSmall };

// The defaults are the answer for a terminal that is too small, which Choose returns as an empty
// Layout.
struct Layout {
  PictureMode mode = PictureMode::kTooSmall;
  bool border = false;
  int width = 0;  // the picture with its border, in cells
  int height = 0;
};

constexpr int kHalfColumns = 128;
constexpr int kHalfRows = 32;
constexpr int kBrailleColumns = 64;
constexpr int kBrailleRows = 16;
// Below the picture: the lines a menu or a dialog needs at least, and the hint line.
constexpr int kPanelRows = 8;
constexpr int kSidePanel = 18;

// Tries the layouts from largest to smallest. 130 x 42 gets half blocks with the panel below, 171
// x 35 half blocks with the panel beside; 130 x 41 has room for neither and gets braille. The
// braille border needs 66 x 22; without it 64 x 17 is enough, the last row being the hint line.
Layout Choose(int columns, int rows) {
  // Half blocks show the module at its best, but only where a menu or a dialog still has
  // room beside or below it; otherwise braille cells, 2 x 4 dots each, fit 80 x 24.
  const bool halfRoom =
      columns >= kHalfColumns + 2 && (rows >= kHalfRows + 2 + kPanelRows ||
                                      (rows >= kHalfRows + 3 && columns >= kHalfColumns + 3 + 40));
  if (halfRoom) return {PictureMode::kHalfBlocks, true, kHalfColumns + 2, kHalfRows + 2};
  if (columns >= kBrailleColumns + 2 && rows >= kBrailleRows + 2 + 4) {
    return {PictureMode::kBraille, true, kBrailleColumns + 2, kBrailleRows + 2};
  }
  if (columns >= kBrailleColumns && rows >= kBrailleRows + 1) {
    return {PictureMode::kBraille, false, kBrailleColumns, kBrailleRows};
  }
  return {};
}

// Dots in cell (cx, cy) of a braille picture, as the offset from U+2800.
unsigned BrailleBits(const PixelBuffer& picture, int cx, int cy) {
  // Indexed by row, then column; the bottom row holds the two highest bits, so the values do not
  // simply run on down a column. The top left and bottom right dots alone give 0x01 | 0x80 = 0x81,
  // drawn as U+2881.
  static constexpr unsigned kBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  unsigned bits = 0;
  for (int dy = 0; dy < 4; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      if (picture.Get(cx * 2 + dx, cy * 4 + dy)) bits |= kBit[dy][dx];
    }
  }
  return bits;
}

char32_t AsciiDensity(unsigned bits) {
  const int count = __builtin_popcount(bits);
  return count == 0 ? U' ' : count <= 2 ? U'.' : count <= 5 ? U':' : U'#';
}

void DrawPicture(Canvas& canvas, const Layout& layout, const VirtualDisplay* display,
                 bool unicode) {
  const Glyphs glyphs{unicode};
  // Shifts the picture one cell right and down when there is a border, so the same loops serve
  // both layouts.
  const int inner = layout.border ? 1 : 0;
  if (layout.border) {
    for (int x = 1; x < layout.width - 1; ++x) {
      canvas.Put(x, 0, glyphs.Horizontal());
      canvas.Put(x, layout.height - 1, glyphs.Horizontal());
    }
    for (int y = 1; y < layout.height - 1; ++y) {
      canvas.Put(0, y, glyphs.Vertical());
      canvas.Put(layout.width - 1, y, glyphs.Vertical());
    }
    canvas.Put(0, 0, glyphs.Corner(0));
    canvas.Put(layout.width - 1, 0, glyphs.Corner(1));
    canvas.Put(0, layout.height - 1, glyphs.Corner(2));
    canvas.Put(layout.width - 1, layout.height - 1, glyphs.Corner(3));
  }
  if (display == nullptr) {
    canvas.Put(inner + 1, inner, "the display module on the parallel port");
    return;
  }
  // A switched-off module shows nothing; a dimmed one is drawn dim.
  const PixelBuffer blank;
  const PixelBuffer& picture = display->On() ? display->Picture() : blank;
  // The terminal has no finer steps for the module's brightness, so it is reduced to two: bold
  // from 8 up, dim below.
  const Style lit{colour::kModule, colour::kDefault,
                  display->Brightness() >= 8 ? attr::kBold : attr::kDim};
  if (layout.mode == PictureMode::kHalfBlocks) {
    for (int cy = 0; cy < kHalfRows; ++cy) {
      for (int x = 0; x < kHalfColumns; ++x) {
        // Two dots share a cell, one above the other: cell row 5 shows dot rows 10 and 11, which
        // is how 64 dot rows fit in 32.
        const bool top = picture.Get(x, cy * 2);
        const bool bottom = picture.Get(x, cy * 2 + 1);
        const char32_t ch = unicode ? (top && bottom ? U'█'
                                       : top         ? U'▀'
                                       : bottom      ? U'▄'
                                                     : U' ')
                                    : (top && bottom ? U'#'
                                       : top         ? U'"'
                                       : bottom      ? U','
                                                     : U' ');
        canvas.PutCell(inner + x, inner + cy, ch, lit);
      }
    }
    return;
  }
  for (int cy = 0; cy < kBrailleRows; ++cy) {
    for (int cx = 0; cx < kBrailleColumns; ++cx) {
      const unsigned bits = BrailleBits(picture, cx, cy);
      // An empty cell is written as a plain blank rather than as U+2800, the braille pattern
      // without dots.
      const char32_t ch =
          unicode ? (bits == 0 ? U' ' : static_cast<char32_t>(0x2800 + bits)) : AsciiDensity(bits);
      canvas.PutCell(inner + cx, inner + cy, ch, lit);
    }
  }
}

// An icon in half blocks with its colours: the upper half the top pixel, the lower the
// bottom one. `step` 2 draws every other pixel, at a quarter of the size.
std::vector<StyledLine> DrawIcon(const IconBitmap<16>& icon, int step, bool unicode) {
  std::vector<StyledLine> lines;
  // A line covers two drawn pixel rows. Step 1 gives 8 lines of 16 cells; step 2 gives 4 lines of
  // 8 cells and reads rows 0 and 2, then 4 and 6, and so on, so y + step stays within the 16 rows.
  for (int y = 0; y < 16; y += 2 * step) {
    StyledLine line;
    for (int x = 0; x < 16; x += step) {
      const std::uint8_t top = icon.At(x, y);
      const std::uint8_t bottom = icon.At(x, y + step);
      const bool t = top != icon_colour::kTransparent;
      const bool b = bottom != icon_colour::kTransparent;
      if (!unicode) {
        // Without half blocks a cell has one colour: the top pixel's, or the bottom one's when the
        // top is transparent.
        line.push_back({t || b ? "#" : " ", {t ? top : bottom, colour::kDefault, 0}});
      } else if (t) {
        line.push_back({"▀", {top, b ? bottom : colour::kDefault, 0}});
      } else {
        // With a transparent top pixel the bottom one has to be the foreground of a lower half
        // block, so that the upper half keeps the terminal's own background.
        line.push_back({b ? "▄" : " ", {b ? bottom : colour::kDefault, colour::kDefault, 0}});
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string ModuleState(const VirtualDisplay* display) {
  if (display == nullptr) return "the module on the parallel port";
  std::string state = display->On()
                          ? "module on, brightness " + std::to_string(display->Brightness())
                          : std::string("module off");
  if (display->ViolationCount() > 0) {
    state += "; wire: " + std::to_string(display->ViolationCount()) + " protocol violation(s)";
  }
  return state;
}

// A line broken into rows of at most `width` cells, at a blank where there is one; the rows
// after the first are indented under the text.
std::vector<std::vector<Cell>> Wrap(const StyledLine& line, int width) {
  // The spans are flattened into cells that carry their own style, so a break may fall anywhere,
  // even inside a span, without losing colours.
  std::vector<Cell> cells;
  for (const Span& span : line) {
    for (const char32_t c : Decode(span.text)) cells.push_back({c, span.style});
  }
  std::vector<std::vector<Cell>> rows;
  // At least 8 cells, and the indent at most half of that limit, so rows after the first always
  // have room for text and the loop moves on.
  const auto limit = static_cast<std::size_t>(std::max(width, 8));
  std::size_t indent = 0;
  while (indent < cells.size() && (cells[indent].ch == U' ' || cells[indent].ch == U'>')) ++indent;
  // Leading blanks and the focus mark '>' count as the line's own indent, and continuation rows go
  // two cells deeper: "> Name" continues at column 4.
  indent = std::min<std::size_t>(indent + 2, limit / 2);
  std::size_t start = 0;
  bool first = true;
  // The test on `first` gives an empty line one empty row, so blank lines in a panel survive.
  while (start < cells.size() || first) {
    const std::size_t room = first ? limit : limit - indent;
    std::size_t end = std::min(cells.size(), start + room);
    if (end < cells.size()) {
      // Looks back from the row's end for a blank, but no further than the middle, so a long word
      // is cut rather than leaving a row mostly empty. With 20 cells of room, offsets 20 down to
      // 11 are tried. Offset 20 is the cell just after the row: a blank there means the row is
      // exactly full.
      for (std::size_t k = end; k > start + room / 2; --k) {
        if (cells[k].ch == U' ') {
          end = k;
          break;
        }
      }
    }
    std::vector<Cell> row(first ? 0 : indent, Cell{});
    row.insert(row.end(), cells.begin() + static_cast<std::ptrdiff_t>(start),
               cells.begin() + static_cast<std::ptrdiff_t>(end));
    rows.push_back(std::move(row));
    start = end;
    while (start < cells.size() && cells[start].ch == U' ' && end != cells.size()) ++start;
    first = false;
  }
  return rows;
}

// Puts `panel` into the rectangle, lines wrapped to its width and scrolled so the focus line
// shows; a cut-off start or end is marked.
void PlacePanel(Canvas& canvas, const Panel& panel, int x, int y, int width, int height) {
  if (height <= 0 || width <= 1) return;
  std::vector<std::vector<Cell>> rows;
  int focusRow = 0;
  for (std::size_t i = 0; i < panel.lines.size(); ++i) {
    // Wrapping can turn one line into several rows, so the focus is translated from a line number
    // to the first row of that line.
    if (static_cast<int>(i) == panel.focus) focusRow = static_cast<int>(rows.size());
    // One column less than the rectangle, leaving the last one to the scroll marks.
    for (auto& row : Wrap(panel.lines[i], width - 1)) rows.push_back(std::move(row));
  }
  const int count = static_cast<int>(rows.size());
  int first = 0;
  // Centres the focus row as far as the ends allow. With 30 rows, a height of 10 and the focus on
  // row 20, first is 15 and rows 15 to 24 show, with both marks.
  if (count > height) first = std::clamp(focusRow - height / 2, 0, count - height);
  for (int i = 0; i < height && first + i < count; ++i) {
    int column = x;
    for (const Cell& cell : rows[static_cast<std::size_t>(first + i)]) {
      canvas.PutCell(column++, y + i, cell.ch, cell.style);
    }
  }
  if (first > 0) canvas.Put(x + width - 1, y, "^", kDimStyle);
  if (first + height < count) canvas.Put(x + width - 1, y + height - 1, "v", kDimStyle);
}

// The width before wrapping: what the panel would like to have, which Compose weighs against the
// room beside the picture.
int PanelWidth(const Panel& panel) {
  int width = 0;
  for (const StyledLine& line : panel.lines) width = std::max(width, Width(line));
  return width;
}

}  // namespace

ConsoleScreen::ConsoleScreen(ConsoleLoop& loop, const VirtualDisplay* display, Surface* surface)
    : loop_(loop), display_(display), surface_(surface) {
  // The loop keeps `this`, so the screen must stay at its address for as long as the loop may
  // redraw.
  loop_.SetRedraw([this] { Redraw(); }, kRedrawSpacing);
}

void ConsoleScreen::Render() {
  if (surface_ != nullptr) loop_.RequestRedraw();
}

void ConsoleScreen::Redraw() {
  if (surface_ == nullptr) return;
  // The size is asked for anew on each redraw, so a resized terminal gets a fresh layout without
  // further steps.
  surface_->Draw(Compose(surface_->Columns(), surface_->Rows(), surface_->Unicode()));
}

Canvas ConsoleScreen::Compose(int columns, int rows, bool unicode) const {
  Canvas canvas(columns, rows);
  const Layout layout = Choose(columns, rows);

  // What is on top: the innermost menu or box, else the active dialog.
  std::optional<Panel> panel;
  std::string keys = kTrayKeys;
  // Overlays win over dialogs, and only the last entry is drawn: a menu opened over a dialog hides
  // it until it closes. An overlay also replaces the tray keys in the hint line, while a dialog
  // keeps them beside its own.
  if (!overlays.empty()) {
    panel = overlays.back()();
    keys = panel->keys;
  } else if (!dialogs.empty()) {
    panel = dialogs.back()->Lines();
    keys = panel->keys + "  |  m menu  a About  q close";
  }

  if (layout.mode == PictureMode::kTooSmall) {
    const std::string need =
        std::to_string(kBrailleColumns) + "x" + std::to_string(kBrailleRows + 1);
    canvas.Put(0, 0,
               "The terminal is " + std::to_string(columns) + "x" + std::to_string(rows) + ";");
    canvas.Put(0, 1, "the module needs " + need + ".");
    canvas.Put(0, 2, "The monitor runs on.");
    // Starts under the three lines of text and stops above the hint line, hence rows - 4.
    if (panel && rows > 3) PlacePanel(canvas, *panel, 0, 3, columns, rows - 4);
    if (rows > 2) canvas.Put(0, rows - 1, keys, kDimStyle);
    return canvas;
  }

  DrawPicture(canvas, layout, display_, unicode);

  // Beside the picture when there is room, else below it: the tray icon, its tip, the
  // module's state.
  const int sideX = layout.width + 1;
  const int sideWidth = columns - sideX;
  std::vector<StyledLine> tray;
  const bool wideSide = sideWidth >= kSidePanel;
  if (trayShown && trayImage != nullptr) {
    // The icon at full size is 16 cells wide. An 80 x 24 terminal has a bordered braille picture
    // of 66 columns, which leaves 13 beside it, so the icon is drawn at step 2, 8 cells wide and 4
    // rows high.
    const int step = layout.mode == PictureMode::kHalfBlocks || wideSide ? 1 : 2;
    tray = DrawIcon(trayImage->small, step, unicode);
  }
  const std::string tip = trayShown ? "tray: " + trayTip : std::string("tray: (no icon)");
  int below = layout.height;  // first free row under the picture
  const int hintRow = rows - 1;
  int sideUsed = 0;  // rows the tray takes beside the picture
  // Below 10 columns the side is no use for text, and tip and state share one line under the
  // picture instead, which then moves the first free row down by one.
  if (sideWidth >= 10) {
    int y = 0;
    for (const StyledLine& line : tray) canvas.Put(sideX, y++, line, sideWidth);
    // Under its icon the tip is the tray's own text.
    canvas.Put(sideX, y++, StyledLine{{trayShown ? trayTip : "(no tray icon)", kBoldStyle}},
               sideWidth);
    // The state in words, broken where it is too long for the side.
    std::string state = ModuleState(display_);
    // Stops at the picture's bottom edge; what is left of the state by then is dropped.
    while (!state.empty() && y < layout.height) {
      std::size_t cut = state.size();
      if (static_cast<int>(cut) > sideWidth) {
        // The search includes offset sideWidth, so a word that ends exactly at the edge stays
        // whole. At 13 columns "module on, brightness 8" breaks at offset 10 into "module on," and
        // "brightness 8".
        cut = state.rfind(' ', static_cast<std::size_t>(sideWidth));
        if (cut == std::string::npos || cut == 0) cut = static_cast<std::size_t>(sideWidth);
      }
      canvas.Put(sideX, y++, StyledLine{{state.substr(0, cut), kPlain}}, sideWidth);
      // cut + 1 skips the blank at the break. When the whole rest was taken it would lie past the
      // end, where substr throws, hence the min.
      state = state.substr(std::min(state.size(), cut + 1));
    }
    sideUsed = y;
  } else if (below < hintRow) {
    canvas.Put(0, below++, tip + "   " + ModuleState(display_));
  }

  if (panel) {
    const int width = PanelWidth(*panel);
    const int height = static_cast<int>(panel->lines.size());
    // Beside the picture, under the tray, where it is wide enough (long lines wrap) and tall
    // enough; else under the picture.
    const int top = sideUsed + 1;
    // The extra column is for the scroll marks. A panel wider than 39 cells settles for 40 and
    // wraps, and one taller than 10 lines settles for 10 rows and scrolls.
    const bool side = sideWidth >= std::min(width + 1, 40) && hintRow - top >= std::min(height, 10);
    // With fewer than 3 rows under the picture even a cramped side is the better place. At 80 x 24
    // there are 5, rows 18 to 22, so a 28-cell menu goes below.
    if (side || (hintRow - below < 3 && sideWidth >= 10)) {
      PlacePanel(canvas, *panel, sideX, top, sideWidth, hintRow - top);
    } else {
      PlacePanel(canvas, *panel, 1, below, columns - 1, hintRow - below);
    }
  }
  // Written last, so nothing drawn before it can cover the hint line.
  canvas.Put(0, hintRow, keys, kDimStyle);
  return canvas;
}

// The timer runs from construction on, at the initial interval_, without a call to SetInterval.
ConsoleTimer::ConsoleTimer(ConsoleLoop& loop) : loop_(loop) {
  loop_.RestartTimer(std::chrono::milliseconds(interval_));
}

void ConsoleTimer::SetInterval(std::int32_t milliseconds) {
  // Zero and negative values become 1 ms. Setting the interval also starts the wait over, even
  // when the value is unchanged.
  interval_ = std::clamp(milliseconds, 1, MaximumInterval());
  loop_.RestartTimer(std::chrono::milliseconds(interval_));
}

std::int32_t ConsoleIconHandles::CreateIcon(const IconImage& image) {
  // Handles are counted up, so creating the same image twice gives two different ones.
  const std::int32_t handle = next_++;
  icons_.emplace(handle, image);
  return handle;
}

// The screen keeps the returned pointer as trayImage, so the entry must stay in icons_ for as long
// as the icon is shown.
const IconImage* ConsoleIconHandles::Find(std::int32_t handle) const {
  const auto found = icons_.find(handle);
  return found == icons_.end() ? nullptr : &found->second;
}

std::int32_t ConsoleNotifyIcon::Shell_NotifyIconA(std::uint32_t dwMessage,
                                                  const NotifyRecord& record) {
  // Reads a little-endian 32-bit value: bytes 01 02 00 00 give 0x0201, or 513. The record has the
  // 32-bit layout of Windows' NOTIFYICONDATA: size at 0, window at 4, flags at 12, icon at 20, tip
  // from 24. The casts come before the shifts so that a high top byte does not land in the sign
  // bit of an int.
  auto word = [&](std::size_t at) {
    return static_cast<std::uint32_t>(record[at]) |
           static_cast<std::uint32_t>(record[at + 1]) << 8 |
           static_cast<std::uint32_t>(record[at + 2]) << 16 |
           static_cast<std::uint32_t>(record[at + 3]) << 24;
  };
  const std::uint32_t flags = word(12);
  const auto handle = static_cast<std::int32_t>(word(20));
  switch (dwMessage) {
    case notify_message::kAdd:
      // A second add without a delete between them is refused, and so is a record of the wrong
      // size; a refused call leaves the screen untouched.
      if (added_ || word(0) != kNotifyRecordSize) return 0;
      added_ = true;
      break;
    case notify_message::kModify:
      if (!added_) return 0;
      break;
    case notify_message::kDelete:
      if (!added_ || word(4) == 0) return 0;
      added_ = false;
      screen_.trayShown = false;
      // Returns here because the code after the switch would show the icon again.
      return 1;
    default:
      return 0;
  }
  screen_.trayShown = true;
  // The flags say which fields are meant: a change of tip alone leaves the image as it was, and
  // the other way round.
  if (flags & notify_flag::kIcon) screen_.trayImage = handles_.Find(handle);
  if (flags & notify_flag::kTip) {
    std::string tip;
    // The tip ends at the first zero byte or at the end of the record, so a tip that fills its
    // field needs no terminator.
    for (std::size_t i = 24; i < kNotifyRecordSize && record[i] != 0; ++i) {
      tip += static_cast<char>(record[i]);
    }
    screen_.trayTip = tip;
  }
  return 1;
}

void ConsoleMessageBoxes::Show(std::string_view text, std::string_view title, MessageButtons,
                               MessageIcon icon) {
  const char* symbol = icon == MessageIcon::kError         ? "(x) "
                       : icon == MessageIcon::kExclamation ? "(!) "
                       : icon == MessageIcon::kInformation ? "(i) "
                                                           : "";
  std::string body(text);
  if (!screen_.Terminal() || loop_.InputEnded()) {
    // Nobody can press OK: write the box down (to the journal, for a service) and go on as
    // if it was dismissed.
    std::string out = "[" + std::string(title) + "] " + std::string(symbol);
    // Both line-end characters become blanks, which keeps the box on a single line of the log.
    for (char c : body) out += c == '\r' ? ' ' : c == '\n' ? ' ' : c;
    log.Write(out);
    if (loop_.InputEnded()) return;
  }
  std::vector<StyledLine> lines;
  lines.push_back({{" " + std::string(title) + " ", kInverseStyle}});
  std::size_t start = 0;
  bool first = true;
  // `<=` rather than `<` gives an empty text one empty line. "a\r\nb" yields "a" and "b", the '\r'
  // being taken off the end of each line.
  while (start <= body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Four blanks match the width of a symbol, so later lines start under the text and not under
    // the symbol.
    lines.push_back({{(first ? symbol : "    ") + line, kPlain}});
    first = false;
    start = end + 1;
  }
  lines.push_back({{"            ", kPlain}, {"[ OK ]", kBoldStyle}});

  bool dismissed = false;
  // The focus is on the OK line, so a text too long for the terminal loses its start rather than
  // the button.
  Panel panel{lines, static_cast<int>(lines.size()) - 1, "Enter, Space or Esc: OK"};
  screen_.overlays.emplace_back([panel]() mutable { return panel; });
  const std::size_t depth = screen_.overlays.size();
  screen_.Render();
  loop_.RunUntil([&] { return dismissed; },
                 [&](int code) {
                   if (code == key::kEnter || code == ' ' || code == key::kEscape) {
                     dismissed = true;
                   }
                 });
  // Cuts the stack back to its height before this box, which also drops anything left above it.
  screen_.overlays.resize(depth - 1);
  screen_.Render();
}

// Blocks until a choice is made and returns the chosen id, or 0 when the menu was dismissed or
// input has already ended.
std::int32_t ConsolePopupMenu::Popup(std::span<const MenuItem> items, std::int32_t defaultId) {
  if (loop_.InputEnded()) return 0;
  std::vector<MenuItem> menu(items.begin(), items.end());
  std::size_t selected = 0;
  for (std::size_t i = 0; i < menu.size(); ++i) {
    if (menu[i].id == defaultId) selected = i;
  }
  // Refers to `menu` and `selected` instead of copying them, so a redraw shows the current
  // selection. For the same reason the overlay has to be removed before Popup returns.
  auto panel = [&] {
    Panel out;
    out.keys = "Up/Down: choose   Enter: run   Esc: dismiss";
    out.focus = static_cast<int>(selected);
    for (std::size_t i = 0; i < menu.size(); ++i) {
      const MenuItem& item = menu[i];
      if (item.separator) {
        std::string bar = "  ";
        for (int k = 0; k < 24; ++k) bar += "─";
        out.lines.push_back({{bar, kDimStyle}});
        continue;
      }
      // Disabled comes before default, so a default item that is disabled is dim and not bold. The
      // selection adds inverse to either.
      Style style = !item.enabled ? kDimStyle : item.id == defaultId ? kBoldStyle : kPlain;
      if (i == selected) style.attrs |= attr::kInverse;
      out.lines.push_back({{i == selected ? "> " : "  ", style},
                           {item.caption + (item.enabled ? "" : " (disabled)"), style}});
    }
    return out;
  };
  std::int32_t chosen = 0;
  bool closed = false;
  screen_.overlays.emplace_back(panel);
  const std::size_t depth = screen_.overlays.size();
  screen_.Render();
  loop_.RunUntil([&] { return closed; },
                 [&](int code) {
                   // Goes round at both ends and passes over separators, though not over disabled
                   // items. With a separator at 2 of 4 entries, Down from 1 lands on 3, and Down
                   // again on 0. The count of tries ends the search in a menu of nothing but
                   // separators.
                   const auto step = [&](int direction) {
                     for (std::size_t n = 0; n < menu.size(); ++n) {
                       selected = direction > 0 ? (selected + 1) % menu.size()
                                                : (selected + menu.size() - 1) % menu.size();
                       if (!menu[selected].separator) break;
                     }
                   };
                   if (code == key::kUp) step(-1);
                   if (code == key::kDown) step(1);
                   if (code == key::kEscape) closed = true;
                   // Enter on a disabled item does nothing and the menu stays open.
                   if (code == key::kEnter && menu[selected].enabled && !menu[selected].separator) {
                     chosen = menu[selected].id;
                     closed = true;
                   }
                   screen_.Render();
                 });
  screen_.overlays.resize(depth - 1);
  screen_.Render();
  return chosen;
}

// The new dialog is not on screen yet; it joins the screen's list when Show is called.
std::unique_ptr<DialogWindow> ConsoleDialogToolkit::CreateDialogWindow(const DialogSpec& layout,
                                                                       DialogEvents& events) {
  return std::make_unique<ConsoleDialog>(screen_, layout, events);
}

// alive_ is shared so that a method can keep a copy across a call into events_ and learn from it
// whether the handler destroyed the dialog. State is kept by control name, so two controls of one
// name would share text and check mark.
ConsoleDialog::ConsoleDialog(ConsoleScreen& screen, DialogSpec layout, DialogEvents& events)
    : screen_(screen),
      spec_(std::move(layout)),
      events_(events),
      alive_(std::make_shared<bool>(true)) {
  for (const ControlSpec& control : spec_.controls) {
    state_[control.name] = State{control.caption, 0};
  }
}

ConsoleDialog::~ConsoleDialog() {
  *alive_ = false;
  // Leaves the list before any further redraw, since Compose calls Lines on the last entry. For a
  // dialog that was never shown the erase finds nothing.
  auto& open = screen_.dialogs;
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  screen_.Render();
}

void ConsoleDialog::Show() {
  shown_ = true;
  BringToFront();
  // Copied before the call: if Activated destroys the dialog, the member is gone with it and only
  // the copy can be asked.
  const auto alive = alive_;
  events_.Activated();
  if (*alive) screen_.Render();
}

void ConsoleDialog::BringToFront() {
  auto& open = screen_.dialogs;
  // Taken out first, so the dialog is in the list once however often it is shown, and last means
  // active.
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  open.push_back(this);
}

std::string ConsoleDialog::Text(std::string_view control) const {
  const auto found = state_.find(control);
  return found == state_.end() ? std::string() : found->second.text;
}

// An unknown control is ignored, as Text returns an empty string for one. No event is raised.
void ConsoleDialog::SetText(std::string_view control, std::string_view text) {
  if (auto found = state_.find(control); found != state_.end()) found->second.text = text;
}

std::int16_t ConsoleDialog::CheckState(std::string_view control) const {
  const auto found = state_.find(control);
  return found == state_.end() ? std::int16_t{0} : found->second.check;
}

// Sets the mark without a Click event, unlike the same change made with a key.
void ConsoleDialog::SetCheckState(std::string_view control, std::int16_t state) {
  if (auto found = state_.find(control); found != state_.end()) found->second.check = state;
}

// Moves the focus without telling events_, unlike FocusTo. The name is not checked; one that
// matches no control leaves nothing focused.
void ConsoleDialog::SetFocus(std::string_view control) {
  focus_ = std::string(control);
}

bool ConsoleDialog::Focusable(const ControlSpec& control) const {
  switch (control.kind) {
    case ControlKind::kTextBox:
    case ControlKind::kCheckBox:
    case ControlKind::kPushButton:
    case ControlKind::kOptionButton:
    case ControlKind::kLinkLabel:
      return true;
    default:
      return false;
  }
}

void ConsoleDialog::FocusTo(const std::string& name) {
  if (name == focus_) return;
  // focus_ changes before the event, so a handler that calls SetFocus has the last word. Nothing
  // may touch the dialog after LostFocus, which can destroy it.
  const std::string leaving = focus_;
  focus_ = name;
  if (!leaving.empty()) events_.LostFocus(leaving);
}

void ConsoleDialog::MoveFocus(int step) {
  // The focus order, with the links (which the order leaves out) after it.
  std::vector<std::string> order;
  for (const std::string& name : spec_.focusOrder) {
    // Names in the focus order that match no focusable control are left out, so Tab cannot stop on
    // a label.
    for (const ControlSpec& control : spec_.controls) {
      if (control.name == name && Focusable(control)) order.push_back(name);
    }
  }
  for (const ControlSpec& control : spec_.controls) {
    if (Focusable(control) && std::find(order.begin(), order.end(), control.name) == order.end()) {
      order.push_back(control.name);
    }
  }
  if (order.empty()) return;
  const std::size_t n = order.size();
  const auto at = std::find(order.begin(), order.end(), focus_);
  // Without a focus the start is chosen so that one step lands on the first control going forward
  // and on the last going back. Of three controls, forward starts at 2 and (2 + 1) % 3 is 0; back
  // starts at 0 and (0 + 2) % 3 is 2.
  std::size_t index =
      at == order.end() ? (step > 0 ? n - 1 : 0) : static_cast<std::size_t>(at - order.begin());
  index = step > 0 ? (index + 1) % n : (index + n - 1) % n;
  FocusTo(order[index]);
}

void ConsoleDialog::Key(int code) {
  const auto alive = alive_;
  const ControlSpec* focused = nullptr;
  for (const ControlSpec& control : spec_.controls) {
    if (control.name == focus_) focused = &control;
  }
  if (code == key::kEscape) {
    events_.CloseBox();
  } else if (code == key::kTab || code == key::kDown) {
    MoveFocus(1);
  } else if (code == key::kBackTab || code == key::kUp) {
    MoveFocus(-1);
  } else if (focused != nullptr && focused->kind == ControlKind::kTextBox && code != key::kEnter) {
    std::int16_t keyAscii = static_cast<std::int16_t>(code);
    events_.KeyPress(focused->name, keyAscii);
    // The value is read again after the handler ran: 0 types nothing, and a different character is
    // typed in place of the key.
    if (*alive && keyAscii != 0) {
      std::string& text = state_[focused->name].text;
      if (keyAscii == key::kBackspace) {
        if (!text.empty()) text.pop_back();
      } else if (keyAscii >= 32 && keyAscii < 256) {
        text += static_cast<char>(keyAscii);
      }
    }
  } else if (focused != nullptr && (code == ' ' || code == key::kEnter)) {
    // A copy, because `focused` points into this dialog, and a handler that destroys it would
    // leave the argument of Click dangling.
    const std::string name = focused->name;
    if (focused->kind == ControlKind::kCheckBox) {
      State& state = state_[name];
      // Switched before Click, so the handler already sees the new state. Anything other than 1
      // becomes 1.
      state.check = state.check == 1 ? 0 : 1;
    }
    if (focused->kind != ControlKind::kTextBox) events_.Click(name);
  }
  if (*alive) screen_.Render();
}

Panel ConsoleDialog::Lines() const {
  Panel panel;
  panel.keys = "Tab/S-Tab focus  Enter press  Esc close";
  panel.lines.push_back({{" " + spec_.caption + " ", kInverseStyle}});
  for (const ControlSpec& control : spec_.controls) {
    const State& state = state_.at(control.name);
    const bool focused = control.name == focus_;
    // The index this control's line is about to get. Controls and lines do not match one to one,
    // since the caption comes first and a picture takes several rows.
    if (focused) panel.focus = static_cast<int>(panel.lines.size());
    std::string indent = focused ? "> " : "  ";
    if (!control.parent.empty()) indent += "  ";
    Style style = kPlain;
    std::string text;
    switch (control.kind) {
      case ControlKind::kTabControl:
        text = "[ " + state.text + " ]";
        break;
      case ControlKind::kFrame:
        text = "-- " + state.text + " --";
        break;
      case ControlKind::kOptionButton:
        text = std::string(control.selected ? "(*) " : "( ) ") + state.text;
        break;
      case ControlKind::kLabel:
        text = state.text;
        if (control.font.bold) style = kBoldStyle;
        break;
      case ControlKind::kLinkLabel:
        text = state.text;
        style = kLinkStyle;
        break;
      case ControlKind::kTextBox:
        text = "[" + state.text + (focused ? "_" : "") + "]";
        if (focused) panel.keys += "  0-9 type";
        break;
      case ControlKind::kCheckBox:
        text = std::string(state.check == 1 ? "[x] " : "[ ] ") + state.text;
        break;
      case ControlKind::kPushButton:
        text = "< " + state.text + " >";
        break;
      case ControlKind::kPictureBox:
        if (control.picture != nullptr) {
          for (StyledLine row : DrawIcon(control.picture->small, 1, true)) {
            row.insert(row.begin(), Span{"    ", kPlain});
            panel.lines.push_back(std::move(row));
          }
        }
        // The icon's rows are already added, so the common line at the end is skipped; a box
        // without a picture adds none.
        continue;
    }
    // Added to the control's own style, so a focused link keeps its colour and underline.
    if (focused) style.attrs |= attr::kBold | attr::kInverse;
    panel.lines.push_back({{indent, focused ? kBoldStyle : kPlain}, {text, style}});
  }
  return panel;
}

}  // namespace lumeroth::console
