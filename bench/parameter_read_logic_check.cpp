// A logic check, not a speed figure: reading all 64 parameters from the simulated drive over the
// fakes, in virtual time, against the time the bytes need on the wire (10 bit times per byte,
// both directions). The fakes pace the line exactly and cost no time, so a ratio of 1.000 says
// only that the tool adds no waits of its own; line_use_measure times the real program.
#include <benchmark/benchmark.h>

#include "link/port.hpp"
#include "params/parameter_tool.hpp"
#include "support/fake_platform.hpp"

namespace korax {
namespace {

void RunRead(benchmark::State& state, LineSettings settings) {
  double ratio = 0;
  double virtual_ms = 0;
  double wire_ms = 0;
  double beyond_wire_us = 0;
  for (auto _ : state) {
    testing::Rig rig;
    PortInit(rig.k.line, settings);
    const int bps = BitRateOf(settings);
    rig.drive.set_bps(bps);
    const std::int64_t start = rig.time.now_ns();
    ReadParameterSet(rig.k);
    const std::int64_t elapsed = rig.time.now_ns() - start;

    std::size_t received = 0;
    for (const std::string& value : rig.drive.values().parameters) received += value.size() + 1;
    const std::size_t bytes = rig.port.sent().size() + received;
    const std::int64_t wire = static_cast<std::int64_t>(bytes) * testing::ByteTimeNs(bps);
    virtual_ms = static_cast<double>(elapsed) / 1e6;
    wire_ms = static_cast<double>(wire) / 1e6;
    ratio = static_cast<double>(elapsed) / static_cast<double>(wire);
    beyond_wire_us = static_cast<double>(elapsed - wire) / 1e3;
    state.SetIterationTime(static_cast<double>(elapsed) / 1e9);
  }
  state.counters["virtual_ms"] = virtual_ms;
  state.counters["wire_ms"] = wire_ms;
  state.counters["beyond_wire_us"] = beyond_wire_us;
  state.counters["ratio"] = ratio;  // goal: at most 1.03
  state.SetLabel("logic check in virtual time over the fakes, not a speed figure");
}

void BM_ReadParameterSet9600(benchmark::State& state) { RunRead(state, k9600Bps); }
void BM_ReadParameterSet1200(benchmark::State& state) { RunRead(state, k1200Bps); }

BENCHMARK(BM_ReadParameterSet9600)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadParameterSet1200)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korax
