// F5 in the editor: the set on the printer as a parameter record under a typed heading.
#include "console/console.hpp"
#include "dialogs/input_line.hpp"
#include "dialogs/printer_job.hpp"
#include "dialogs/prompt_row.hpp"
#include "params/parameter_file.hpp"
#include "params/parameter_lines.hpp"
#include "params/parameter_tool.hpp"

namespace korax {

namespace {

constexpr std::size_t kHeadingBytes = 50;  // 'S', 48 typed characters, a zero byte

}  // namespace

void PrintParameterSet(Korax& k) {
  PromptRow(k, "Make printer ready & press any key");
  ReadKey(k);
  PromptRow(k, "Input serial number & something:");
  std::array<char, kHeadingBytes> heading{'S'};
  InputLine(k, std::span<char>(heading).subspan(1));

  // The printer is reached only after both prompts, so a missing one is reported last.
  PrinterJob job(k);
  if (!job.Open()) {
    FailOnPromptRow(k, kCannotOpenPrinter);
    return;
  }
  job.out().Write(heading.data());
  job.out().Put(kLf);
  WriteParameterBody(k.ParameterTable, job.out());
  if (!job.Finish()) {
    FailOnPromptRow(k, kCannotOpenPrinter);
    return;
  }
  k.screen.MoveCursor(1, kPromptRow);
  k.screen.ClearToEol();
  RestoreSavedCursor(k);
}

}  // namespace korax
