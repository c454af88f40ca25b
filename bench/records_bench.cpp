// Record files at size: finding the last of 10,000 parameter records and replacing it, with
// the peak memory shown not to grow with the file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "params/parameter_file.hpp"
#include "records/record_save.hpp"
#include "records/serial_record.hpp"
#include "support/fake_platform.hpp"

namespace korax {
namespace {

namespace fs = std::filesystem;

long MaxRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A directory as drive A: holding SET.PRM with `records` records S0 .. S<records-1>.
struct BigFile {
  explicit BigFile(int records) {
    std::string pattern = (fs::temp_directory_path() / "korax-bench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    std::ofstream out(dir / "SET.PRM", std::ios::binary);
    std::string record;
    for (int r = 0; r < records; ++r) {
      record = "S" + std::to_string(r) + "\r\n";
      for (int n = 0; n < 64; ++n) {
        record += "#";
        record += static_cast<char>('0' + n / 10);
        record += static_cast<char>('0' + n % 10);
        record += "=" + std::to_string((r * 31 + n * 7) % 10000) + "\r\n";
      }
      out << record;
    }
    out.close();
    bytes = static_cast<std::int64_t>(fs::file_size(dir / "SET.PRM"));
  }
  ~BigFile() {
    std::error_code error;
    fs::remove_all(dir, error);
  }
  fs::path dir;
  std::int64_t bytes = 0;
};

void Body(Korax& k, DosTextWriter& out) { WriteParameterBody(k, out); }
constexpr RecordKind kKind{"", "A:SET.PRM", "PRM", &Body};

void BM_FindLastRecord(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  BigFile file(records);
  testing::Rig rig;
  SerialKey key;
  const std::string last = std::to_string(records - 1);
  std::copy(last.begin(), last.end(), key.text.begin() + 1);
  const long rss_before = MaxRssKb();
  for (auto _ : state) {
    DosTextReader in(rig.k, (file.dir / "SET.PRM").string());
    if (!FindSerialRecord(rig.k, in, key)) state.SkipWithError("last record not found");
  }
  state.SetBytesProcessed(state.iterations() * file.bytes);
  state.counters["file_MB"] = static_cast<double>(file.bytes) / 1e6;
  state.counters["rss_growth_kB"] = static_cast<double>(MaxRssKb() - rss_before);
}
BENCHMARK(BM_FindLastRecord)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The replace reads the whole file twice (the backup copy and the rewrite) and writes it
// twice; the rate is given for the file's size. File syncs are the fake's (no disk wait).
void BM_ReplaceLastRecord(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  BigFile file(records);
  testing::Rig rig;
  rig.k.drive_directories[0] = file.dir.string();
  SerialKey key;
  const std::string last = std::to_string(records - 1);
  std::copy(last.begin(), last.end(), key.text.begin() + 1);
  const long rss_before = MaxRssKb();
  for (auto _ : state) {
    if (!ReplaceRecord(rig.k, "A:SET.PRM", key, kKind)) state.SkipWithError("replace failed");
  }
  state.SetBytesProcessed(state.iterations() * file.bytes);
  state.counters["file_MB"] = static_cast<double>(file.bytes) / 1e6;
  state.counters["rss_growth_kB"] = static_cast<double>(MaxRssKb() - rss_before);
}
BENCHMARK(BM_ReplaceLastRecord)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korax
