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
void BM_DrawTextMemoryField(benchmark::State& state) {
  FontTable table;
  LoadFont(LUMEROTH_FONT_PATH, table, 5, 7);
  PixelBuffer buffer;
  for (auto _ : state) {
    DrawText(buffer, "1234.56Mb", table, 54, 56, 48, text_align::kRight, false);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_DrawTextMemoryField);

void BM_DrawTextTimeField(benchmark::State& state) {
  FontTable table;
  LoadFont(LUMEROTH_FONT_PATH, table, 5, 7);
  PixelBuffer buffer;
  for (auto _ : state) {
    DrawText(buffer, "12:59:59PM", table, 63, 0, 64, text_align::kRight, false);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_DrawTextTimeField);

void BM_DrawLineFullWidth(benchmark::State& state) {
  PixelBuffer buffer;
  for (auto _ : state) {
    DrawLine(buffer, 0, 10, 127, 10);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_DrawLineFullWidth);

void BM_DrawLineFullWidthSloped(benchmark::State& state) {
  PixelBuffer buffer;
  for (auto _ : state) {
    DrawLine(buffer, 0, 0, 127, 63);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_DrawLineFullWidthSloped);

}  // namespace
}  // namespace lumeroth
