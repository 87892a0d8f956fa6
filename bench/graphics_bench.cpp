// Costs of the raster graphics a refresh tick pays for, and of loading the font at start-up.

#include <benchmark/benchmark.h>

#include "display/display_buffer.h"
#include "graphics/font_table.h"
#include "graphics/vfd_text.h"

namespace lumeroth {
namespace {

void BM_LoadShippedFont(benchmark::State& state) {
  FontTable table;
  for (auto _ : state) {
    LoadFont(LUMEROTH_FONT_PATH, table, 5, 7);
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_LoadShippedFont);

// The monitor's widest fields: the memory reading (fitted, right aligned) and the time.
void BM_DrawTextField(benchmark::State& state, const char* text, std::int16_t x, std::int16_t y,
                      std::int16_t width) {
  FontTable table;
  LoadFont(LUMEROTH_FONT_PATH, table, 5, 7);
  PixelBuffer buffer;
  for (auto _ : state) {
    DrawText(buffer, text, table, x, y, width, text_align::kRight, false);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK_CAPTURE(BM_DrawTextField, Memory, "1234.56Mb", 54, 56, 48);
BENCHMARK_CAPTURE(BM_DrawTextField, Time, "12:59:59PM", 63, 0, 64);

void BM_DrawLineFullWidth(benchmark::State& state, std::int16_t y1, std::int16_t y2) {
  PixelBuffer buffer;
  for (auto _ : state) {
    DrawLine(buffer, 0, y1, 127, y2);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK_CAPTURE(BM_DrawLineFullWidth, Horizontal, 10, 10);
BENCHMARK_CAPTURE(BM_DrawLineFullWidth, Sloped, 0, 63);

}  // namespace
}  // namespace lumeroth
