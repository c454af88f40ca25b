// The steps the fleet commands share.
#include "cli/command_run.hpp"

#include <algorithm>
#include <cstdio>

#include "cli/command_failure.hpp"
#include "cli/command_text.hpp"
#include "link/drive_exchange.hpp"
#include "link/port.hpp"
#include "link/whole_read.hpp"
#include "text/ascii.hpp"
#include "values/value_exchange.hpp"
#include "values/value_text.hpp"

namespace korax {

namespace {

// Any rate other than 9600 or 4800 ends up as 1200, so a new rate needs its own line here.
LineSettings SettingsFor(int bps) {
  if (bps == 9600) return k9600Bps;
  if (bps == 4800) return k4800Bps;
  return k1200Bps;
}

// The watch disarmed and the progress line gone, however the exchange ends.
class ExchangeScope {
 public:
  ExchangeScope(CommandRun& run, const ExchangeSteps& steps) : run_(run) {
    AnswerWatch& watch = run.watch;
    watch.Restart();
    // On a line of several drives the line says which one it is talking to.
    const std::string& axis = run.options.axis;
    run.progress.Begin(axis.empty() ? steps.what : "axis " + axis + ": " + steps.what, steps.total,
                       steps.time_left);
    const Counting counting = steps.counting;
    watch.counted = [&run, counting] {
      run.progress.Show(counting == Counting::kAnswers ? run.watch.answers()
                                                       : run.watch.lines_sent());
    };
    watch.Arm(counting == Counting::kAnswers);
  }
  ~ExchangeScope() {
    run_.watch.Arm(false);
    run_.watch.counted = nullptr;
    run_.progress.End();
  }
  ExchangeScope(const ExchangeScope&) = delete;
  ExchangeScope& operator=(const ExchangeScope&) = delete;

 private:
  CommandRun& run_;
};

void FailIfLineDown(CommandRun& run, std::uint32_t losses_before) {
  if (!LineLostSince(run.line, losses_before)) return;
  const char* problem = run.line.port.Problem(run.line.port_index);
  Fail(kCommandNoDevice, problem != nullptr ? std::string(problem) : "the line was lost");
}

constexpr std::string_view kLikelyCauses =
    "another drive answering (use --axis), an echo, a line the drive sent unasked, a stream left "
    "on, or noise?";

[[noreturn]] void FailOutOfStep(const LineStep& step, const std::string& asked,
                                const std::string& undone) {
  std::string text;
  switch (step.fault) {
    case StepFault::kNone:
    case StepFault::kStillSending:
      text = "the line did not come to rest: the drive kept sending for a second" +
             (asked.empty() ? "" : " before " + asked + " was to be asked") +
             " (a stream left on, or another drive talking?)";
      break;
    case StepFault::kWaiting:
      text = "out of step with the drive: bytes were waiting already when " + asked +
             " was to be asked (" + std::string(kLikelyCauses) + ")";
      break;
    case StepFault::kAfterLast:
      text = "out of step with the drive: bytes came after the answer to " + asked +
             ", the last one asked (" + std::string(kLikelyCauses) + ")";
      break;
  }
  Fail(kCommandNoAnswer, text + "; " + undone);
}

}  // namespace

void OpenLine(CommandRun& run) {
  PortInit(run.line, SettingsFor(run.options.bps));
  if (const char* problem = run.line.port.Problem(run.line.port_index)) {
    Fail(kCommandNoDevice, problem);
  }
}

void Exchange(CommandRun& run, const ExchangeSteps& steps, const std::function<void()>& body) {
  const std::uint32_t losses = LineLosses(run.line);
  try {
    const ExchangeScope scope(run, steps);
    body();
  } catch (const AnswerOverdue& late) {
    FailIfLineDown(run, losses);
    Fail(kCommandNoAnswer, "the drive did not answer " + steps.asked(late.answers) + " within " +
                               LimitText(run.options.answer_limit_seconds));
  } catch (const LineOutOfStep& out) {
    FailIfLineDown(run, losses);
    FailOutOfStep(out.step, steps.asked(out.step.question), steps.undone);
  }
  FailIfLineDown(run, losses);
}

void RestLine(CommandRun& run, const std::string& undone) {
  if (!BringLineToRest(run.line)) {
    FailOutOfStep({StepFault::kStillSending, 0}, "", undone);
  }
}

void ReadFromDrive(CommandRun& run, ValueTable& table, const std::string& undone) {
  const ValueKind& kind = table.kind;
  ExchangeSteps steps{"reading " + std::string(kind.item), kind.count, Counting::kAnswers, false,
                      [&kind](int answers) {
                        const int n = std::min(answers, kind.count - 1);
                        return std::string(kind.item) + " " + ValueNamed(kind, n);
                      }};
  steps.undone = undone;
  Exchange(run, steps, [&] { ReadValues(run.line, table); });
  for (int n = 0; n < kind.count; ++n) {
    const std::string what = std::string(kind.item) + " " + ValueNamed(kind, n);
    if (table.cut[static_cast<std::size_t>(n)]) {
      Fail(kCommandNoAnswer, "the drive's answer for " + what + " is longer than the " +
                                 std::to_string(kValueSlotBytes - 1) + " characters a value holds");
    }
    FailUnlessText(ValueChars(table[static_cast<std::size_t>(n)]), what);
  }
}

std::string DriveCommandOf(const std::string& argument) {
  const std::optional<std::string> pc = PcText(argument);
  if (!pc || pc->size() > kLineBytes - 1) {
    Fail(kCommandUsage, "the command '" + argument + "' is no line the drive can take (" +
                            std::to_string(kLineBytes - 1) +
                            " characters at most, no control characters)");
  }
  return *pc;
}

int PutCommand(DriveLine& line, const std::string& command) {
  std::copy(command.begin(), command.end(), line.CommandBuffer.begin());
  line.CommandBuffer[command.size()] = kCr;
  return static_cast<int>(command.size());
}

void FailUnlessText(std::string_view answer, const std::string& what) {
  for (const char c : answer) {
    const auto byte = static_cast<std::uint8_t>(c);
    // Accepts 0x20 to 0x7E. An empty answer has no byte to object to and passes.
    if (byte >= 0x20 && byte < 0x7F) continue;
    Fail(kCommandNoAnswer, "the drive's answer for " + what + " is no text ('" + ShownText(answer) +
                               "'): is there noise on the line?");
  }
}

std::string ValueNamed(const ValueKind& kind, int n) {
  std::string text = ValueNumber(kind, n);
  const std::string_view name = ValueName(kind, n);
  if (!name.empty()) text += " (" + std::string(name) + ")";
  return text;
}

std::string CommandName(const ValueKind& kind, std::string_view job) {
  return (&kind == &TableValues() ? "table " : "") + std::string(job);
}

std::string ShownValue(const ValueText& slot) { return ShownText(ValueChars(slot)); }

DifferenceTable::DifferenceTable(const ValueKind& kind, std::string first, std::string second)
    : kind_(kind), first_(std::move(first)), second_(std::move(second)) {
  rows_.push_back({"number"});
  if (!kind_.names.empty()) rows_.back().push_back("name");
  rows_.back().push_back(first_);
  rows_.back().push_back(second_);
}

void DifferenceTable::Add(int n, std::string first, std::string second) {
  std::vector<std::string> row{ValueNumber(kind_, n)};
  Json json{{"number", n}};
  if (!kind_.names.empty()) {
    row.emplace_back(ValueName(kind_, n));
    json["name"] = ValueName(kind_, n);
  }
  json[first_] = first;
  json[second_] = second;
  row.push_back(std::move(first));
  row.push_back(std::move(second));
  rows_.push_back(std::move(row));
  json_.push_back(std::move(json));
}

std::string DifferenceTable::Text() const { return empty() ? std::string() : TextTable(rows_); }

Json DriveDocument(const CommandRun& run, const std::string& command) {
  const std::string& axis = run.options.axis;
  return Json{{"command", command}, {"axis", axis.empty() ? Json(nullptr) : Json(axis)}};
}

void PrintJson(CommandRun& run, const Json& document) {
  // The drive's bytes are shown as UTF-8 already; a file name that is none is not refused.
  run.io.Out(document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

std::string LimitText(double seconds) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%g s", seconds);
  return text.data();
}

}  // namespace korax
