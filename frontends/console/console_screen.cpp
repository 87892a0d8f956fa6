#include "frontends/console/console_screen.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "frontends/console/console_dialogs.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::console {
namespace {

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
  const Style lit{colour::kModule, colour::kDefault,
                  display->Brightness() >= 8 ? attr::kBold : attr::kDim};
  if (layout.mode == PictureMode::kHalfBlocks) {
    for (int cy = 0; cy < kHalfRows; ++cy) {
      for (int x = 0; x < kHalfColumns; ++x) {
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
      const char32_t ch =
          unicode ? (bits == 0 ? U' ' : static_cast<char32_t>(0x2800 + bits)) : AsciiDensity(bits);
      canvas.PutCell(inner + cx, inner + cy, ch, lit);
    }
  }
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
  std::vector<Cell> cells;
  for (const Span& span : line) {
    for (const char32_t c : Decode(span.text)) cells.push_back({c, span.style});
  }
  std::vector<std::vector<Cell>> rows;
  const auto limit = static_cast<std::size_t>(std::max(width, 8));
  std::size_t indent = 0;
  while (indent < cells.size() && (cells[indent].ch == U' ' || cells[indent].ch == U'>')) ++indent;
  indent = std::min<std::size_t>(indent + 2, limit / 2);
  std::size_t start = 0;
  bool first = true;
  while (start < cells.size() || first) {
    const std::size_t room = first ? limit : limit - indent;
    std::size_t end = std::min(cells.size(), start + room);
    if (end < cells.size()) {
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
    if (static_cast<int>(i) == panel.focus) focusRow = static_cast<int>(rows.size());
    for (auto& row : Wrap(panel.lines[i], width - 1)) rows.push_back(std::move(row));
  }
  const int count = static_cast<int>(rows.size());
  int first = 0;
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

int PanelWidth(const Panel& panel) {
  int width = 0;
  for (const StyledLine& line : panel.lines) width = std::max(width, Width(line));
  return width;
}

}  // namespace

// An icon in half blocks with its colours: the upper half the top pixel, the lower the
// bottom one. `step` 2 draws every other pixel, at a quarter of the size.
std::vector<StyledLine> DrawIcon(const IconBitmap<16>& icon, int step, bool unicode) {
  std::vector<StyledLine> lines;
  for (int y = 0; y < 16; y += 2 * step) {
    StyledLine line;
    for (int x = 0; x < 16; x += step) {
      const std::uint8_t top = icon.At(x, y);
      const std::uint8_t bottom = icon.At(x, y + step);
      const bool t = top != icon_colour::kTransparent;
      const bool b = bottom != icon_colour::kTransparent;
      if (!unicode) {
        line.push_back({t || b ? "#" : " ", {t ? top : bottom, colour::kDefault, 0}});
      } else if (t) {
        line.push_back({"▀", {top, b ? bottom : colour::kDefault, 0}});
      } else {
        line.push_back({b ? "▄" : " ", {b ? bottom : colour::kDefault, colour::kDefault, 0}});
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

ConsoleScreen::ConsoleScreen(ConsoleLoop& loop, const VirtualDisplay* display, Surface* surface)
    : loop_(loop), display_(display), surface_(surface) {
  loop_.SetRedraw([this] { Redraw(); }, kRedrawSpacing);
}

void ConsoleScreen::Render() {
  if (surface_ != nullptr) loop_.RequestRedraw();
}

void ConsoleScreen::Redraw() {
  if (surface_ == nullptr) return;
  surface_->Draw(Compose(surface_->Columns(), surface_->Rows(), surface_->Unicode()));
}

Canvas ConsoleScreen::Compose(int columns, int rows, bool unicode) const {
  Canvas canvas(columns, rows);
  const Layout layout = Choose(columns, rows);

  // What is on top: the innermost menu or box, else the active dialog.
  std::optional<Panel> panel;
  std::string keys = kTrayKeys;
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
    const int step = layout.mode == PictureMode::kHalfBlocks || wideSide ? 1 : 2;
    tray = DrawIcon(trayImage->small, step, unicode);
  }
  const std::string tip = trayShown ? "tray: " + trayTip : std::string("tray: (no icon)");
  int below = layout.height;  // first free row under the picture
  const int hintRow = rows - 1;
  int sideUsed = 0;  // rows the tray takes beside the picture
  if (sideWidth >= 10) {
    int y = 0;
    for (const StyledLine& line : tray) canvas.Put(sideX, y++, line, sideWidth);
    // Under its icon the tip is the tray's own text.
    canvas.Put(sideX, y++, StyledLine{{trayShown ? trayTip : "(no tray icon)", kBoldStyle}},
               sideWidth);
    // The state in words, broken where it is too long for the side.
    std::string state = ModuleState(display_);
    while (!state.empty() && y < layout.height) {
      std::size_t cut = state.size();
      if (static_cast<int>(cut) > sideWidth) {
        cut = state.rfind(' ', static_cast<std::size_t>(sideWidth));
        if (cut == std::string::npos || cut == 0) cut = static_cast<std::size_t>(sideWidth);
      }
      canvas.Put(sideX, y++, StyledLine{{state.substr(0, cut), kPlain}}, sideWidth);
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
    const bool side = sideWidth >= std::min(width + 1, 40) && hintRow - top >= std::min(height, 10);
    if (side || (hintRow - below < 3 && sideWidth >= 10)) {
      PlacePanel(canvas, *panel, sideX, top, sideWidth, hintRow - top);
    } else {
      PlacePanel(canvas, *panel, 1, below, columns - 1, hintRow - below);
    }
  }
  canvas.Put(0, hintRow, keys, kDimStyle);
  return canvas;
}

}  // namespace lumeroth::console
