// The start-up steps in their order.
#include "terminal/start_up.hpp"

#include <array>
#include <cstring>
#include <string>

#include "console/console.hpp"
#include "link/port.hpp"
#include "terminal/break_handler.hpp"
#include "terminal/terminal_loop.hpp"
#include "terminal/terminal_screen.hpp"
#include "terminal/title_screen.hpp"
#include "terminal/working_directory.hpp"
#include "text/cp437.hpp"

namespace korax {

namespace {

struct RateChoice {
  std::uint8_t key;
  LineSettings settings;
  const char* confirmation;
};

// The last entry is the default for every other key.
constexpr std::array<RateChoice, 3> kRateChoices{{
    {'2', k9600Bps, "Initialization is finished !  9600,n,8,1"},
    {'3', k4800Bps, "Initialization is finished !  4800,n,8,1"},
    {0, k1200Bps, "Initialization is finished !  1200,n,8,1"},
}};

const RateChoice& ChooseRate(std::uint8_t key) {
  for (const RateChoice& choice : kRateChoices) {
    if (choice.key == key) return choice;
  }
  return kRateChoices.back();
}

}  // namespace

void AskPortAndDrawScreen(Korax& k) {
  InstallBreakHandler(k, BreakHandler);
  StdPrint(k, "\nPlease input:\t1 (select COM1) or 2 (select COM2)");
  StdPrint(k, "\n                press RETURN for default (COM1)\n");
  k.line.port_index = ReadKey(k) == '2' ? 1 : 0;
  StdPrint(k, "\nPlease input baud rate: 1 (1200bps), 2 (9600bps), 3 (4800bps)");
  StdPrint(k, "\n                press RETURN for default (1200bps)\n");
  const std::uint8_t rate_key = ReadKey(k);

  k.screen.SetAttribute(kTerminalAttribute);
  k.screen.ClearWindow();
  ReadWorkingDirectory(k);
  std::strcpy(k.AxisPrefix.data(), "*:");
  DrawTerminalScreen(k);

  k.screen.MoveCursor(kMessagePlace);
  const RateChoice& choice = ChooseRate(rate_key);
  PortInit(k.line, choice.settings);
  // A device that cannot be opened is not reported as a finished initialisation; its problem
  // names a Linux path, shown in PC characters.
  const char* problem = k.line.port.Problem(k.line.port_index);
  const std::string text = problem != nullptr ? Cp437FromLinux(problem) : choice.confirmation;
  WriteEndToRowEnd(k, text.c_str());
  DrawLineLabels(k);
  k.screen.MoveCursor(kCommandLine);
}

void StartUp(Korax& k) {
  ShowTitleScreen(k);
  AskPortAndDrawScreen(k);
  TerminalLoop(k);
}

}  // namespace korax
