// Cost of the graphics screen: drawing a strip chart and the title, and turning a frame into
// braille cells, sixel or kitty output.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "console/graphics.hpp"
#include "support/fake_platform.hpp"
#include "term/braille.hpp"
#include "term/kitty_encoder.hpp"
#include "term/pixel_picture.hpp"
#include "term/sixel_encoder.hpp"

namespace korax {
namespace {

// One screenful of the strip chart as graph mode draws it: the prompts, the axis and a green
// curve of 64 points 10 pixels apart, some of them far off the screen.
void DrawStripChart(Korax& k) {
  k.graphics.Fill(0);
  k.graphics.MoveTextCursor(1, 1);
  k.graphics.ClearText();
  k.graphics.TeletypeText("\nPlease input an integer for center value a:0\n");
  k.graphics.TeletypeText("Please input a positive number for value duty b:0.5\n");
  k.graphics.TeletypeText("Please input a positive integer for horizen duty t:10\n");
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

void BM_BrailleFrame(benchmark::State& state) {
  testing::Rig rig;
  DrawStripChart(rig.k);
  for (auto _ : state) benchmark::DoNotOptimize(RenderBraille(rig.k.graphics));
}
BENCHMARK(BM_BrailleFrame)->Unit(benchmark::kMicrosecond);

// A frame of a streaming chart: one new line segment, and only the cells it touched rendered.
void BM_BrailleFrameOneSegment(benchmark::State& state) {
  testing::Rig rig;
  DrawStripChart(rig.k);
  BrailleRenderer renderer;
  renderer.Render(rig.k.graphics);
  int x = 0;
  for (auto _ : state) {
    x = (x + 1) % kGraphicsWidth;
    Line(rig.k, x, 100, x + 1, 120);
    benchmark::DoNotOptimize(renderer.Render(rig.k.graphics).cells.data());
  }
}
BENCHMARK(BM_BrailleFrameOneSegment)->Unit(benchmark::kMicrosecond);

// Pixel frames at the screen's own size and at a typical terminal's 10 x 20 cells: the
// picture scaled, then encoded.
void BM_PixelFrame(benchmark::State& state, bool kitty) {
  testing::Rig rig;
  DrawStripChart(rig.k);
  IndexedPicture picture;
  KittyEncoder kitty_encoder;
  const auto width = static_cast<int>(state.range(0));
  const auto height = static_cast<int>(state.range(1));
  std::string out;
  for (auto _ : state) {
    out.clear();
    ScalePicture(rig.k.graphics, width, height, picture);
    if (kitty) {
      kitty_encoder.Append(picture, kScreenColumns, kScreenRows, out);
    } else {
      AppendSixel(picture, height, out);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK_CAPTURE(BM_PixelFrame, sixel, false)
    ->Args({640, 350})
    ->Args({800, 500})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PixelFrame, kitty, true)
    ->Args({640, 350})
    ->Args({800, 500})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korax
