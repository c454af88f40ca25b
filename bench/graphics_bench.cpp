// Cost of the graphics screen: drawing a strip chart and the title, and turning a frame into
// braille cells, sixel or kitty output.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "console/graphics.hpp"
#include "support/fake_platform.hpp"
#if __has_include(<chafa.h>)
#include "host/pixel_encoder.hpp"
#include "term/braille.hpp"
#define KORAX_BENCH_OUTPUT 1
#endif

namespace korax {
namespace {

// One screenful of the strip chart as graph mode draws it: the prompts, the axis and a green
// curve of 64 points 10 pixels apart, some of them far off the screen.
void DrawStripChart(Korax& k) {
  k.graphics.Fill(0);
  k.graphics.overlay().ClearWindow();
  k.graphics.overlay().WriteText("Please input an integer for center value a:0\r\n");
  k.graphics.overlay().WriteText("Please input a positive number for value duty b:0.5\r\n");
  k.graphics.overlay().WriteText("Please input a positive integer for horizen duty t:10\r\n");
  SetColor(k, 15);
  MoveTo(k, 640, 175);
  LineTo(k, 0, 175);
  SetColor(k, 2);
  for (int i = 0; i < 64; ++i) {
    const double v = 300.0 * std::sin(i / 5.0) * (i % 16 == 15 ? 400.0 : 1.0);
    const auto y = static_cast<std::int16_t>(static_cast<std::int32_t>(175.0 - v * 0.5));
    LineTo(k, 9 + 10 * i, y);
  }
}

void BM_StripChartDraw(benchmark::State& state) {
  testing::Rig rig;
  for (auto _ : state) {
    DrawStripChart(rig.k);
    benchmark::DoNotOptimize(rig.k.graphics.version());
  }
}
BENCHMARK(BM_StripChartDraw)->Unit(benchmark::kMicrosecond);

void BM_TitleScreen(benchmark::State& state) {
  testing::Rig rig;
  for (auto _ : state) {
    if (InitGraph(rig.k) != kGraphOk) {
      state.SkipWithError("no rowmant.jhf");
      break;
    }
    SetBkColor(rig.k, 1);
    SetColor(rig.k, 14);
    OutTextCentred(rig.k, 320, 30, "KORAX", 2);
    OutTextCentred(rig.k, 320, 130, "Version 1.95     for IBM PCs", 1);
    OutTextCentred(rig.k, 320, 170, "Service tool for TELK servo drives", 1);
    benchmark::DoNotOptimize(rig.k.graphics.version());
  }
}
BENCHMARK(BM_TitleScreen)->Unit(benchmark::kMicrosecond);

#ifdef KORAX_BENCH_OUTPUT
void BM_BrailleFrame(benchmark::State& state) {
  testing::Rig rig;
  DrawStripChart(rig.k);
  BrailleFrame frame;
  for (auto _ : state) {
    RenderBraille(rig.k.graphics, frame);
    benchmark::DoNotOptimize(frame.cells.data());
  }
}
BENCHMARK(BM_BrailleFrame)->Unit(benchmark::kMicrosecond);

// Pixel frames at the screen's own size and at a typical terminal's 10 x 20 cells.
void BM_PixelFrame(benchmark::State& state, PixelProtocol protocol) {
  testing::Rig rig;
  DrawStripChart(rig.k);
  PixelEncoder encoder;
  const auto width = static_cast<int>(state.range(0));
  const auto height = static_cast<int>(state.range(1));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = encoder.Encode(rig.k.graphics, protocol, width, height);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_PixelFrame, sixel, PixelProtocol::kSixel)
    ->Args({640, 350})
    ->Args({800, 500})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PixelFrame, kitty, PixelProtocol::kKitty)
    ->Args({640, 350})
    ->Args({800, 500})
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace korax
