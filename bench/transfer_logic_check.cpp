// A logic check, not a speed figure: the line use of a whole-file transfer, a 4 KB file of
// parameter lines sent to the simulated drive over the fakes in virtual time, against what the
// line could carry in that time. The fakes pace the line exactly and cost no time, so 1.000
// says only that the transfer adds no waits of its own; line_use_measure times the real program.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "link/port.hpp"
#include "support/fake_platform.hpp"
#include "transfer/file_transfer.hpp"

namespace {

namespace fs = std::filesystem;
using korax::testing::Rig;

constexpr std::size_t kFileBytes = 4096;

// Parameter writes, which the drive takes without a word, so nothing interrupts the transfer.
std::string ParameterLines() {
  std::string text;
  for (int i = 0; text.size() + 11 <= kFileBytes - 15; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "#%02d=%05d\r\n", i % 64, i % 100000);
    text += line;
  }
  text += "#63=123456789\r\n";
  return text;
}

korax::LineSettings SettingsFor(int bps) {
  return bps == 9600 ? korax::k9600Bps : bps == 4800 ? korax::k4800Bps : korax::k1200Bps;
}

void BM_WholeFileTransfer(benchmark::State& state) {
  const int bps = static_cast<int>(state.range(0));
  std::string pattern = (fs::temp_directory_path() / "korax-bench-XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir);  // the transfer log goes to the current directory
  const std::string file = ParameterLines();
  std::ofstream(dir / "BENCH.TXT", std::ios::binary) << file;

  double line_use = 0;
  double wire_bytes = 0;
  for (auto _ : state) {
    Rig rig;
    rig.drive.set_bps(bps);
    korax::PortInit(rig.k.line, SettingsFor(bps));
    rig.k.disk.drive_directories[0] = dir.string();
    rig.keys.Type("A:bench.txt").Enter();
    rig.Run([](korax::Korax& k) { korax::CopyFileToDrive(k); });
    // Until the last bit has left the line.
    while (auto t = rig.port.NextEventNs()) {
      rig.time.AdvanceTo(*t);
      rig.port.Settle();
    }
    wire_bytes = static_cast<double>(rig.port.sent().size());
    const double needed_s = wire_bytes * 10.0 / bps;
    const double elapsed_s = static_cast<double>(rig.time.now_ns()) / korax::testing::kNsPerSecond;
    line_use = needed_s / elapsed_s;
    if (rig.drive.received_lines().size() != 372) state.SkipWithError("lines lost on the way");
  }
  state.counters["line_use"] = line_use;
  state.SetLabel("logic check in virtual time over the fakes, not a speed figure");
  state.counters["wire_bytes"] = wire_bytes;
  fs::current_path(old_cwd);
  fs::remove_all(dir);
}
BENCHMARK(BM_WholeFileTransfer)->Arg(9600)->Arg(4800)->Arg(1200)->Unit(benchmark::kMillisecond);

}  // namespace
