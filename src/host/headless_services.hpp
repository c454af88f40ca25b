// The platform of the fleet commands, which run without a terminal: a display that shows
// nothing, a keyboard that never has a key (Ctrl-C is SIGINT here and ends the run through the
// signals, as SIGTERM does), no printer, and the standard streams, clocks, sleep, appended
// files, other programs and drive jobs the commands use.
#pragma once

#include "host/drive_processes.hpp"
#include "host/spawned_programs.hpp"
#include "platform/command_io.hpp"
#include "platform/display.hpp"
#include "platform/keyboard.hpp"
#include "platform/printer.hpp"

namespace korax {

class HeadlessDisplay : public Display {
 public:
  void Present(const TextScreen&, const GraphicsScreen&, PresentReason) override {}
  bool HasGraphics() override { return false; }
  void Bell() override {}
};

class HeadlessKeyboard : public Keyboard {
 public:
  bool KeyWaiting() override { return false; }
  std::uint8_t TakeKey() override { return 0; }
  bool TakeBreak() override { return false; }
};

class NoPrinter : public Printer {
 public:
  std::unique_ptr<PrinterStream> OpenLpt1() override { return nullptr; }
};

class StandardCommandIo : public CommandIo {
 public:
  void Out(std::string_view text) override;
  void Err(std::string_view text) override;
  bool ErrIsTerminal() override;
  std::int64_t MonotonicNs() override;
  std::int64_t WallNs() override;
  // Sleeps in a poll of the signals' descriptor, so an ending signal ends the sleep at once.
  void SleepUntil(std::int64_t ns) override;
  std::unique_ptr<AppendedFile> OpenAppend(const std::string& path, std::string* error) override;
  ProgramRunner& Programs() override { return programs_; }
  DriveJobs& Jobs() override { return jobs_; }
  std::string HostName() override;

 private:
  SpawnedPrograms programs_;
  DriveProcesses jobs_;
};

}  // namespace korax
