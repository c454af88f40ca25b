// A logic check in virtual time over the fakes: graph mode against a drive that streams answers
// back to back at 9600 bps takes every answer off the line and leaves nothing behind, which the
// fakes' exact pacing makes a matter of logic, not of speed. The CPU each answer costs the
// logic (plotting and the braille frame) is real time on this machine, without a terminal;
// peers_measure measures the real program in graph mode.
#include <benchmark/benchmark.h>

#include <string>

#include "console/graphics.hpp"
#include "console/keys.hpp"
#include "link/port.hpp"
#include "support/fake_platform.hpp"
#include "term/braille.hpp"
#include "terminal/graph_mode.hpp"
#include "terminal/terminal_loop.hpp"

namespace korax {
namespace {

using testing::Ms;

// Renders a braille frame whenever the program shows the graphics screen, as the symbol output
// does at most once per change.
class BrailleCountingDisplay : public testing::FakeDisplay {
 public:
  void Present(const TextScreen& text, const GraphicsScreen& graphics,
               PresentReason reason) override {
    testing::FakeDisplay::Present(text, graphics, reason);
    if (!graphics.active() || graphics.version() == shown_) return;
    shown_ = graphics.version();
    benchmark::DoNotOptimize(RenderBraille(graphics));
    ++frames;
  }
  long frames = 0;

 private:
  std::uint64_t shown_ = ~0ULL;
};

void BM_GraphStream(benchmark::State& state) {
  const int seconds = 10;
  long answers = 0, frames = 0;
  std::size_t left_on_line = 0;
  for (auto _ : state) {
    testing::ScriptedPeer peer(9600);
    // Answers back to back for ten seconds: ~1.04 ms a byte, "-12345\r" is 7 bytes.
    std::string stream;
    for (int i = 0; stream.size() < static_cast<std::size_t>(seconds * 960); ++i) {
      stream += std::to_string((i * 37) % 400 - 200) + "\r";
    }
    peer.SendAt(Ms(100), stream);
    testing::VirtualTime time;
    testing::FakeSerialPort port(time, peer);
    testing::FakeClock clock(time);
    testing::FakeKeyboard keyboard(time);
    BrailleCountingDisplay display;
    testing::FakePrinter printer;
    testing::FakeWaiter waiter(time, port, keyboard);
    testing::FakeFileSystem files;
    Korax k(Platform{port, clock, keyboard, display, printer, waiter, files});
    answers = 0;
    for (char c : stream) answers += c == '\r';
    PortInit(k.line, k9600Bps);
    keyboard.Key(keys::kF3).Type("0\r0.5\r1\r").At(Ms(100 + seconds * 1000 + 500)).Key(keys::kF1);
    k.screen.MoveCursor(40, 8);
    try {
      TerminalLoop(k);
    } catch (const ProgramExit&) {
    }
    left_on_line = port.rx_waiting();
    frames = display.frames;
  }
  state.counters["answers"] = static_cast<double>(answers);
  state.counters["left_on_line"] = static_cast<double>(left_on_line);
  state.counters["us_per_answer"] = benchmark::Counter(
      static_cast<double>(answers),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["frames"] = static_cast<double>(frames);
  state.SetLabel("logic check in virtual time over the fakes; us_per_answer is real CPU");
}
BENCHMARK(BM_GraphStream)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace korax
