#include "app_support/icon_images.h"

#include <array>
#include <string_view>

#include "platform/failure.h"

namespace lumeroth {
namespace {

using namespace icon_colour;

template <int Size>
void Fill(IconBitmap<Size>& bitmap, int x0, int y0, int x1, int y1, std::uint8_t colour) {
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) bitmap.Put(x, y, colour);
  }
}

// A black panel inside a one-pixel border.
template <int Size>
void Panel(IconBitmap<Size>& bitmap, int x0, int y0, int x1, int y1, std::uint8_t border) {
  Fill(bitmap, x0, y0, x1, y1, border);
  Fill(bitmap, x0 + 1, y0 + 1, x1 - 1, y1 - 1, kBlack);
}

// Segment colours from the bottom: three green, one yellow, one red; dim when unlit.
constexpr std::array<std::uint8_t, kMeterSegments> kLitColour = {kLime, kLime, kLime, kYellow,
                                                                 kRed};
constexpr std::array<std::uint8_t, kMeterSegments> kDimColour = {kGreen, kGreen, kGreen, kOlive,
                                                                 kMaroon};

// Segment k of the meter (0 the lowest) in a bitmap whose panel interior ends at row
// `bottom`: `height` rows, `gap` dark rows between segments.
template <int Size>
void Meter(IconBitmap<Size>& bitmap, int lit, int left, int right, int bottom, int height,
           int gap) {
  for (int k = 0; k < kMeterSegments; ++k) {
    const int segmentBottom = bottom - k * (height + gap);
    const std::uint8_t colour =
        k < lit ? kLitColour[static_cast<std::size_t>(k)] : kDimColour[static_cast<std::size_t>(k)];
    Fill(bitmap, left, segmentBottom - height + 1, right, segmentBottom, colour);
  }
}

// An area graph: column i of the interior is lit `heights[i]` rows up from `bottom`, the top
// pixel of each column in `line`, the area under it in `area`.
template <int Size, std::size_t N>
void AreaGraph(IconBitmap<Size>& bitmap, int left, int bottom,
               const std::array<std::uint8_t, N>& heights, std::uint8_t area, std::uint8_t line) {
  for (std::size_t i = 0; i < N; ++i) {
    const int x = left + static_cast<int>(i);
    const int top = bottom - heights[i] + 1;
    for (int y = top; y <= bottom; ++y) bitmap.Put(x, y, y == top ? line : area);
  }
}

// Column heights of the graphs, one per interior column.
constexpr std::array<std::uint8_t, 28> kProgramGraph = {5,  6,  8,  7,  9,  12, 11, 10, 13, 16,
                                                        18, 15, 14, 17, 20, 22, 19, 16, 18, 21,
                                                        24, 23, 20, 18, 21, 24, 25, 22};
constexpr std::array<std::uint8_t, 28> kHolderGraph = {20, 18, 15, 16, 13, 10, 9,  11, 8,  7,
                                                       9,  12, 14, 11, 9,  6,  5,  8,  10, 13,
                                                       16, 15, 12, 14, 17, 19, 22, 24};
constexpr std::array<std::uint8_t, 12> kSmallGraph = {3, 4, 3, 5, 7, 6, 5, 8, 9, 7, 9, 10};

void SmallGraph(IconBitmap<16>& bitmap) {
  Panel(bitmap, 1, 1, 14, 14, kSilver);
  AreaGraph(bitmap, 2, 13, kSmallGraph, kGreen, kLime);
}

// A question mark on a blue disc, drawn on the small grid and doubled for the large one.
constexpr std::array<std::string_view, 16> kQuestionArt = {
    ".....bbbbbb.....",  //
    "...bbbbbbbbbb...",  //
    "..bbbbwwwwbbbb..",  //
    ".bbbbwwbbwwbbbb.",  //
    ".bbbbwwbbwwbbbb.",  //
    "bbbbbbbbbwwbbbbb",  //
    "bbbbbbbbwwbbbbbb",  //
    "bbbbbbbwwbbbbbbb",  //
    "bbbbbbbwwbbbbbbb",  //
    "bbbbbbbwwbbbbbbb",  //
    ".bbbbbbbbbbbbbb.",  //
    ".bbbbbbwwbbbbbb.",  //
    "..bbbbbwwbbbbb..",  //
    "...bbbbbbbbbb...",  //
    ".....bbbbbb.....",  //
    "................",  //
};

std::uint8_t ArtColour(char c) {
  switch (c) {
    case 'b':
      return kBlue;
    case 'w':
      return kWhite;
    default:
      return kTransparent;
  }
}

IconImage Blank() {
  IconImage image;
  image.large.pixels.fill(kTransparent);
  image.small.pixels.fill(kTransparent);
  return image;
}

// A framed area graph: the large image as given, the small one the same in every such icon.
IconImage FramedGraph(std::uint8_t frame, const std::array<std::uint8_t, 28>& heights,
                      std::uint8_t area, std::uint8_t line) {
  IconImage image = Blank();
  Panel(image.large, 1, 1, 30, 30, frame);
  AreaGraph(image.large, 2, 29, heights, area, line);
  SmallGraph(image.small);
  return image;
}

}  // namespace

IconImage LevelMeterIcon(std::int16_t litSegments) {
  if (litSegments < 0 || litSegments > kMeterSegments) RaiseIndexOutOfRange();
  IconImage image = Blank();
  Panel(image.large, 6, 0, 25, 31, kSilver);
  Meter(image.large, litSegments, 9, 22, 29, 4, 2);
  Panel(image.small, 3, 0, 12, 15, kSilver);
  Meter(image.small, litSegments, 5, 10, 14, 2, 1);
  return image;
}

IconImage ProgramIcon() {
  return FramedGraph(kSilver, kProgramGraph, kGreen, kLime);
}

IconImage HolderIcon() {
  return FramedGraph(kWhite, kHolderGraph, kTeal, kAqua);
}

IconImage QuestionIcon() {
  IconImage image = Blank();
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const std::uint8_t colour =
          ArtColour(kQuestionArt[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
      image.small.Put(x, y, colour);
      Fill(image.large, 2 * x, 2 * y, 2 * x + 1, 2 * y + 1, colour);
    }
  }
  return image;
}

}  // namespace lumeroth
