// monitor: commands sent every so often, or the drive's own stream listened to, each round of
// answers a CSV row or a JSON line. A line that is lost is a gap in the rows, and the monitor
// goes on once it is back, as the terminal does; a stream it knows it stops at its end.
#include "cli/command_failure.hpp"
#include "cli/command_text.hpp"
#include "cli/commands.hpp"
#include "cli/monitor_rows.hpp"
#include "link/drive_exchange.hpp"
#include "link/port.hpp"
#include "link/stream_command.hpp"
#include "link/whole_read.hpp"

namespace korax {

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;
constexpr double kNsPerSecond = 1e9;

// The run's end: --for, or none (a stop signal).
class RunEnd {
 public:
  RunEnd(CommandRun& run, std::int64_t start)
      : run_(run),
        end_(run.options.for_seconds > 0
                 ? std::optional(start +
                                 static_cast<std::int64_t>(run.options.for_seconds * kNsPerSecond))
                 : std::nullopt) {}
  bool Reached() const { return end_ && run_.io.MonotonicNs() >= *end_; }
  bool Before(std::int64_t ns) const { return !end_ || ns < *end_; }
  // A wait on the line wakes up for the end.
  std::optional<Deadline> WakeAtEnd(DriveLine& line) const {
    if (!end_) return std::nullopt;
    return std::optional<Deadline>(std::in_place, line.idle,
                                   line.clock.ElapsedNs() + (*end_ - run_.io.MonotonicNs()));
  }

 private:
  CommandRun& run_;
  std::optional<std::int64_t> end_;
};

// The line's device as the monitor last saw it: lost (its reason told once) or working, and a
// loss that was over before anyone looked still counted.
enum class Look { kWorks, kDown, kBack };
class LineState {
 public:
  explicit LineState(CommandRun& run) : run_(run), losses_(LineLosses(run.line)) {}
  // How the line is now; a loss and a return since the last look are told in the rows.
  Look Now(MonitorRows& rows) {
    DriveLine& line = run_.line;
    PortStatus(line);  // the port looks at its device: a lost one is tried again when due
    if (const char* problem = line.port.Problem(line.port_index)) {
      if (!down_) rows.Lost(problem);
      down_ = true;
      return Look::kDown;
    }
    if (!down_ && !LineLostSince(line, losses_)) return Look::kWorks;
    if (!down_) rows.Lost("the device went away and came back");
    rows.Back();
    down_ = false;
    losses_ = LineLosses(line);
    line.idle.Progress();  // news for the next wait, which must not sleep through it
    return Look::kBack;
  }
  // The line was lost during an exchange (`reason`): told now, its return at a later look.
  void LostMeanwhile(MonitorRows& rows, std::string_view reason) {
    rows.Lost(reason);
    down_ = true;
  }
  bool LostSinceLook() const { return LineLostSince(run_.line, losses_); }

 private:
  CommandRun& run_;
  std::uint32_t losses_;
  bool down_ = false;
};

// Waits for an answer's first byte; the answer watch ends a wait that is too long.
void AwaitAnswer(DriveLine& line) {
  while ((PortStatus(line) & kDataReady) == 0) PollKeys(line);
}

int Listen(CommandRun& run, MonitorRows& rows, const std::string& command, const RunEnd& end) {
  DriveLine& line = run.line;
  const bool stops = !command.empty() && StreamEndsAtNextLine(command);
  // Without a command the monitor starts nothing, and leaves the line as it found it.
  if (!command.empty() && !stops) {
    run.io.Err("korax: monitor: how the stream of '" + ShownText(command) +
               "' stops is not known here; it goes on after monitor ends, until the drive is "
               "sent what stops it\n");
  }
  const auto start = [&] {
    if (command.empty()) return;
    RestLine(run, "nothing sent");
    SendCommand(line, PutCommand(line, command));
  };
  // Any line ends the stream: a lone CR, to the drive addressed.
  const auto stop = [&] {
    if (!stops) return;
    SendCommand(line, PutCommand(line, {}));
    run.io.Err("korax: monitor: the drive's stream stopped (a line sent to it)\n");
  };
  LineState state(run);
  try {
    start();
    const std::optional<Deadline> wake = end.WakeAtEnd(line);
    while (!end.Reached()) {
      const Look look = state.Now(rows);
      if (look == Look::kBack) start();  // the drive told again what to stream
      if (look != Look::kWorks || (PortStatus(line) & kDataReady) == 0) {
        if (look != Look::kBack) PollKeys(line);
        continue;
      }
      const TimedAnswer answer = ReceiveAnswerTimed(line);
      // An answer the line was lost in is no answer: the gap is told at the next look.
      if (state.LostSinceLook()) continue;
      if (answer.timed_out) {
        Fail(kCommandNoAnswer, "an answer did not end within a second of its first byte");
      }
      rows.Take(0, std::span(line.AnswerBuffer).first(static_cast<std::size_t>(answer.length)));
      rows.Row();
    }
  } catch (...) {
    // However the run ends, a stop signal too: the stream does not outlive it.
    stop();
    throw;
  }
  stop();
  return kCommandDone;
}

int Every(CommandRun& run, MonitorRows& rows, const std::vector<std::string>& commands,
          const RunEnd& end, std::int64_t start) {
  DriveLine& line = run.line;
  const CommandOptions& o = run.options;
  const std::int64_t period = o.every_ms * kNsPerMs;
  std::size_t current = 0;
  const ExchangeSteps steps{"",
                            0,
                            Counting::kAnswers,
                            false,
                            [&](int) { return "'" + ShownText(commands[current]) + "'"; },
                            "monitor stopped"};
  // Every command and its answer is one question of one whole read, however long it runs; a
  // line lost and back starts a new one, brought to rest again.
  std::optional<WholeRead> read;
  LineState state(run);
  int asked = 0;
  int length = 0;
  bool warned = false;
  for (std::int64_t next = start; !end.Reached();) {
    const Look look = state.Now(rows);
    if (look == Look::kBack) read.reset();
    if (look != Look::kDown) {
      std::int64_t round_start = 0;
      try {
        Exchange(run, steps, [&] {
          if (!read) read.emplace(line);
          round_start = run.io.MonotonicNs();
          const std::uint32_t losses = LineLosses(line);
          for (current = 0; current < commands.size(); ++current) {
            read->Asking(asked++);
            const int last = PutCommand(line, commands[current]);
            SendCommand(line, last);
            AwaitAnswer(line);
            const TimedAnswer answer = ReceiveAnswerTimed(line);
            if (answer.timed_out) {
              if (LineLostSince(line, losses)) Fail(kCommandNoDevice, "the line was lost");
              Fail(kCommandNoAnswer, "an answer to '" + ShownText(commands[current]) +
                                         "' did not end within a second of its first byte");
            }
            length = answer.length;
            rows.Take(current,
                      std::span(line.AnswerBuffer).first(static_cast<std::size_t>(length)));
          }
          current = commands.size() - 1;
        });
        rows.Row();
      } catch (const CommandFailure& failure) {
        if (failure.status != kCommandNoDevice) throw;
        state.LostMeanwhile(rows, failure.message);
        read.reset();
      }
      // A round longer than the period: the drive cannot keep it, and the rows' times show the
      // interval it keeps.
      const std::int64_t took = run.io.MonotonicNs() - round_start;
      if (read && !warned && took > period) {
        warned = true;
        const std::int64_t kept = (took + period - 1) / period * period;
        run.io.Err("korax: monitor: the drive cannot keep --every " + std::to_string(o.every_ms) +
                   ": a round of answers takes " + std::to_string(took / kNsPerMs) +
                   " ms, so a row comes every " + std::to_string(kept / kNsPerMs) + " ms\n");
      }
    }
    // A period missed (a slow answer) is skipped, not made up by commands back to back.
    const std::int64_t now = run.io.MonotonicNs();
    while (next <= now) next += period;
    if (!end.Before(next)) break;
    run.io.SleepUntil(next);
  }
  if (read && !state.LostSinceLook()) {
    try {
      Exchange(run, steps, [&] { read->Done(length); });
    } catch (const CommandFailure& failure) {
      if (failure.status != kCommandNoDevice) throw;
    }
  }
  return kCommandDone;
}

}  // namespace

int Monitor(CommandRun& run) {
  const CommandOptions& o = run.options;
  std::vector<std::string> commands;
  for (const std::string& argument : o.args) commands.push_back(DriveCommandOf(argument));
  // What the drive sends unasked has a column of its own.
  if (commands.empty()) commands.emplace_back();
  MonitorRows rows(run, commands);
  OpenLine(run);
  const std::int64_t start = run.io.MonotonicNs();
  const RunEnd end(run, start);
  if (o.listen) return Listen(run, rows, commands[0], end);
  return Every(run, rows, commands, end, start);
}

}  // namespace korax
