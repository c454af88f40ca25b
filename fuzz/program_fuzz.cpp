// Fuzz target for the whole program over the fakes: start-up, the terminal loop and every tool,
// with the keys and the drive's bytes both taken from the input, in a scratch directory that
// is the current directory and drive A:.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "support/fake_platform.hpp"
#include "support/scratch_dir.hpp"
#include "terminal/start_up.hpp"

namespace {

using korax::Korax;
namespace fs = std::filesystem;
namespace testing = korax::testing;

// Long key scripts only make runs slow; the paths they reach are reached by short ones too.
constexpr std::size_t kMaxKeys = 512;
constexpr std::uint8_t kIdleMark = 0xFF;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "program: %s\n", what);
  std::abort();
}

// A record file to find things in: two small records, CR LF as the program writes them.
std::string SampleRecords() {
  std::string text;
  for (const char* serial : {"100", "ab12"}) {
    text += std::string("S") + serial + "\r\n";
    for (int n = 0; n < 64; ++n) {
      char line[16];
      std::snprintf(line, sizeof line, "#%02d=%d\r\n", n, n * 10);
      text += line;
    }
  }
  return text;
}

// The scratch directory, made once, entered as the current directory and removed when the
// process ends; the stroked font is still found in the system's font directory behind it.
const fs::path& Scratch() {
  static const testing::ScratchDir dir("korax-fuzz-prog");
  static const bool entered = ::chdir(dir.path().c_str()) == 0;
  if (!entered) Fail("cannot enter the scratch directory");
  return dir.path();
}

void ResetScratch() {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(Scratch(), error)) fs::remove_all(entry, error);
  std::ofstream(Scratch() / "VELDAR.PRM", std::ios::binary) << SampleRecords();
  std::ofstream(Scratch() / "CMDS.TXT", std::ios::binary) << "#00\r\n#01=5\r\n\x1a";
}

// KORAX_FUZZ_SHOW=1 when replaying one input: how the run ended, the lines the drive got and
// the final screen.
void Show(const testing::Rig& rig, const testing::ScriptedPeer& peer, int status) {
  std::fprintf(stderr, "status %d, %zu lines to the drive, %.1f s\n", status, peer.lines().size(),
               static_cast<double>(rig.time.now_ns()) / testing::kNsPerSecond);
  for (const std::string& line : peer.lines()) std::fprintf(stderr, "> %s\n", line.c_str());
  for (int row = 1; row <= korax::kScreenRows; ++row) {
    std::fprintf(stderr, "|%s|\n", testing::Row(rig.k.screen, row).c_str());
  }
}

}  // namespace

// Input: one byte that splits the rest into the key script and the drive's bytes. In the key
// script FF starts a group that is typed only when the program waits with nothing else to do.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  ResetScratch();
  const std::size_t rest = size - 1;
  std::size_t split = rest * data[0] / 255;
  if (split > rest) split = rest;
  const auto* chars = reinterpret_cast<const char*>(data + 1);
  const std::string_view keys(chars, split < kMaxKeys ? split : kMaxKeys);
  const std::string drive(chars + split, rest - split);

  testing::ScriptedPeer peer;
  peer.SendAt(testing::Ms(5), drive);
  testing::Rig rig(&peer);
  rig.k.disk.drive_directories[0] = Scratch().string();
  rig.waiter.limit_ns = 20 * testing::kNsPerSecond;
  for (const char c : keys) {
    if (static_cast<std::uint8_t>(c) == kIdleMark) {
      rig.keys.Idle();
    } else {
      rig.keys.Bytes({static_cast<std::uint8_t>(c)});
    }
  }
  constexpr int kOutOfTime = -3;  // besides Rig::Run's results: the time limit was reached
  int status = kOutOfTime;
  try {
    status = rig.Run([](Korax& k) { korax::StartUp(k); });
  } catch (const testing::TimeLimitReached&) {
  }
  if (std::getenv("KORAX_FUZZ_SHOW") != nullptr) Show(rig, peer, status);
  return 0;
}
