// ask: each command sent as the terminal sends a typed line (the axis ahead with --axis), its
// answer taken, all of them as one whole read: the line brought to rest first, each answer in
// its turn, nothing after the last. The answers are printed only once every one is in, each on a
// line of its own, or as JSON pairs of command and answer.
#include "cli/command_failure.hpp"
#include "cli/command_text.hpp"
#include "cli/commands.hpp"
#include "link/bit_rate_command.hpp"
#include "link/drive_exchange.hpp"
#include "link/port.hpp"
#include "link/whole_read.hpp"

namespace korax {

namespace {

// A line that sets something ("#07=3000", "#DTPT=05", "*DTPT=1") is answered only when the
// drive refuses it.
bool AwaitsAnswer(std::string_view command) { return command.find('=') == std::string::npos; }

std::string RateText(LineSettings settings) { return std::to_string(BitRateOf(settings)); }

}  // namespace

int Ask(CommandRun& run) {
  const CommandOptions& o = run.options;
  std::vector<std::string> commands;
  for (const std::string& argument : o.args) commands.push_back(DriveCommandOf(argument));
  DriveLine& line = run.line;
  OpenLine(run);

  std::vector<std::optional<std::string>> answers(commands.size());
  std::size_t current = 0;
  std::optional<LineSettings> switched;
  const ExchangeSteps steps{"answer",
                            static_cast<int>(commands.size()),
                            Counting::kAnswers,
                            false,
                            [&](int) { return "'" + ShownText(commands[current]) + "'"; },
                            "no answer printed"};
  Exchange(run, steps, [&] {
    WholeRead read(line);
    int length = 0;
    for (current = 0; current < commands.size(); ++current) {
      const std::string& command = commands[current];
      read.Asking(static_cast<int>(current));
      const int last = PutCommand(line, command);
      SendCommand(line, last);
      length = 0;
      // As the terminal does, only for the bare command: its last bit gone, the PC's end
      // follows the drive.
      const std::optional<LineSettings> rate =
          LineAddress(line).empty() ? BitRateCommandSettings(line.CommandBuffer, last)
                                    : std::nullopt;
      if (rate) {
        WaitShiftEmpty(line);
        PortInit(line, *rate);
        switched = rate;
      }
      if (AwaitsAnswer(command) && !rate) {
        length = ReceiveAnswerUntimed(line);
      } else {
        // No answer is due; one that comes at once is the drive's refusal, and its answer.
        if (!read.AnswerComes(static_cast<int>(command.size()))) continue;
        length = ReceiveAnswerUntimed(line);
      }
      answers[current] = std::string(reinterpret_cast<const char*>(line.AnswerBuffer.data()),
                                     static_cast<std::size_t>(length));
    }
    current = commands.size() - 1;
    read.Done(length);
  });

  if (o.json) {
    Json document = DriveDocument(run, "ask");
    Json pairs = Json::array();
    for (std::size_t i = 0; i < commands.size(); ++i) {
      pairs.push_back({{"command", ShownText(commands[i])},
                       {"answer", answers[i] ? Json(ShownText(*answers[i])) : Json(nullptr)}});
    }
    document["answers"] = std::move(pairs);
    PrintJson(run, document);
  } else {
    std::string text;
    for (const std::optional<std::string>& answer : answers) {
      text += (answer ? ShownText(*answer) : "") + "\n";
    }
    run.io.Out(text);
  }
  if (switched) {
    run.io.Err("korax: the line is at " + RateText(*switched) + " bps now, on both ends: --bps " +
               RateText(*switched) + " for the next command\n");
  }
  return kCommandDone;
}

}  // namespace korax
