// Fuzz target for everything that reads the drive's answers: the timed and untimed answer,
// the parameter and data-table reads, the status page and the terminal loop, each fed
// arbitrary drive bytes at arbitrary times. Every run must end and keep every buffer whole.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.hpp"
#include "console/keys.hpp"
#include "datatable/data_table_exchange.hpp"
#include "link/drive_exchange.hpp"
#include "link/port.hpp"
#include "params/parameter_tool.hpp"
#include "status/drive_status.hpp"
#include "support/fake_platform.hpp"
#include "terminal/start_up.hpp"
#include "terminal/terminal_loop.hpp"
#include "values/value_text.hpp"

namespace {

using korax::Korax;
namespace testing = korax::testing;

constexpr int kMaxAnswers = 200;
constexpr std::uint8_t kGapMark = 0xFE;
constexpr std::int64_t kGapStepNs = 50'000'000;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "drive exchange: %s\n", what);
  std::abort();
}

// The drive's bytes: runs of bytes one byte time apart, with "FE n" a pause of n * 50 ms
// ("FE FE" is the byte FE itself).
void ScheduleDriveBytes(testing::ScriptedPeer& peer, const std::uint8_t* data, std::size_t size) {
  std::int64_t at = 0;
  std::string run;
  auto flush = [&] {
    if (run.empty()) return;
    peer.SendAt(at, run);
    // The next run starts where the last byte of this one ends at 1200 baud, so two runs can't
    // overlap on the line.
    at += static_cast<std::int64_t>(run.size()) * testing::ByteTimeNs(1200);
    run.clear();
  };
  // The input 41 FE 03 42 sends 41 at time 0 and 42 one byte time plus 150 ms later; FE 00 ends
  // the run but adds no pause.
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == kGapMark && i + 1 < size && data[i + 1] != kGapMark) {
      flush();
      at += data[++i] * kGapStepNs;
      continue;
    }
    if (data[i] == kGapMark) ++i;
    // A lone FE at the very end has nothing behind it, so the step above moves i to size; taking
    // data[size - 1] then sends that FE itself instead of reading past the input.
    run.push_back(static_cast<char>(data[i < size ? i : size - 1]));
  }
  flush();
}

void CheckValues(const auto& table) {
  for (const korax::ValueText& slot : table) {
    if (korax::ValueChars(slot).size() >= slot.size()) Fail("a value slot without its CR");
  }
}

void WaitForData(Korax& k) {
  while ((korax::PortStatus(k.line) & korax::kDataReady) == 0) korax::KeyWaiting(k);
}

void TimedAnswers(Korax& k) {
  for (int i = 0; i < kMaxAnswers; ++i) {
    WaitForData(k);
    const korax::TimedAnswer answer = korax::ReceiveAnswerTimed(k.line);
    if (answer.length < 0 || answer.length > korax::kMaxAnswerLength) Fail("timed length");
    if (answer.received < 0 || answer.received > static_cast<int>(korax::kLineBytes)) {
      Fail("timed answer stored more than the buffer");
    }
    if (!answer.timed_out &&
        k.line.AnswerBuffer[static_cast<std::size_t>(answer.length)] != korax::kCr) {
      Fail("an answer without its CR at its length");
    }
    if (answer.timed_out && answer.length != 0) Fail("a time-out with a length");
  }
}

void UntimedAnswers(Korax& k) {
  for (int i = 0; i < kMaxAnswers; ++i) {
    const int length = korax::ReceiveAnswerUntimed(k.line);
    if (length < 0 || length > korax::kMaxAnswerLength) Fail("untimed length");
    if (k.line.AnswerBuffer[static_cast<std::size_t>(length)] != korax::kCr) Fail("untimed CR");
  }
}

// The first input byte modulo kCount picks the entry: 9 % 7 = 2 gives kParameterSet. Adding or
// reordering entries changes what existing corpus inputs run.
enum class Mode {
  kTimed,
  kUntimed,
  kParameterSet,
  kDataTable,
  kStatusPage,
  kTerminal,
  kGraph,
  kCount
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto mode = static_cast<Mode>(data[0] % static_cast<int>(Mode::kCount));
  testing::ScriptedPeer peer;
  ScheduleDriveBytes(peer, data + 1, size - 1);
  testing::Rig rig(&peer);
  rig.waiter.limit_ns = 60 * testing::kNsPerSecond;
  if (mode == Mode::kTerminal || mode == Mode::kGraph) {
    rig.keys.Enter().Enter();  // COM1, 1200 bps
    if (mode == Mode::kGraph) rig.keys.Key(korax::keys::kF3);
  }
  // Running out of time is an accepted end, since a drive that stops answering leaves the waits
  // open; a failed check aborts, so this catch can't swallow it.
  try {
    rig.Run([mode](Korax& k) {
      switch (mode) {
        case Mode::kTimed:
          TimedAnswers(k);
          break;
        case Mode::kUntimed:
          UntimedAnswers(k);
          break;
        case Mode::kParameterSet:
          korax::ReadParameterSet(k);
          CheckValues(k.ParameterTable);
          break;
        case Mode::kDataTable:
          korax::ReadDataTable(k);
          CheckValues(k.DataTable);
          break;
        case Mode::kStatusPage:
          korax::ShowDriveStatus(k);
          break;
        case Mode::kTerminal:
        case Mode::kGraph:
          korax::AskPortAndDrawScreen(k);
          korax::TerminalLoop(k);
        case Mode::kCount:
          break;
      }
    });
  } catch (const testing::TimeLimitReached&) {
  }
  return 0;
}
