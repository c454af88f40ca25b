// Wiring: options, the real platform services, and the program. Every service is an RAII
// object, so the terminal and the line are given back on every way out.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/option_table.hpp"
#include "app/options.hpp"
#include "command_main.hpp"
#include "console/console.hpp"
#include "host/file_system.hpp"
#include "host/line_log.hpp"
#include "host/lp_printer.hpp"
#include "host/monotonic_clock.hpp"
#include "host/out_of_memory.hpp"
#include "host/poll_waiter.hpp"
#include "host/port_list.hpp"
#include "host/pty_drive.hpp"
#include "host/run_setup.hpp"
#include "host/signals.hpp"
#include "host/terminal_frontend.hpp"
#include "host/termios_serial_port.hpp"
#include "host/write_all.hpp"
#include "korax.hpp"
#include "sim/sim_options.hpp"
#include "terminal/start_up.hpp"
#include "text/outside_text.hpp"

namespace korax {
namespace {

constexpr int kInternalErrorStatus = 70;
constexpr int kCannotStartStatus = 1;

FrontendOptions FrontendOptionsOf(const Options& options,
                                  const std::array<std::string, kSerialPorts>& devices) {
  FrontendOptions frontend;
  frontend.graphics = options.graphics;
  // The window title names the ports by their devices; the demo's pty by what it is.
  frontend.port_names = {options.simulate ? std::string("simulated drive") : devices[0],
                         devices[1]};
  return frontend;
}

// The real platform services and the program that runs on them. The waiter keeps watching the
// real device; the program talks through the log when there is one, and a quiet entry of the
// log is a deadline of its own.
struct Session {
  Session(const std::array<std::string, kSerialPorts>& devices, const Options& options,
          LineLog* line_log)
      : port(devices),
        printer(options.lpt1),
        frontend(FrontendOptionsOf(options, devices)),
        logging_port(LoggingPortOf(port, line_log)),
        waiter(clock, port, &frontend, line_log),
        korax(Platform{logging_port ? static_cast<SerialPort&>(*logging_port) : port, clock,
                       frontend, frontend, printer, waiter, files}) {
    ConnectKeyboard(korax);
    // The log records what the device took and how it fared, told by the device itself.
    if (logging_port) port.set_watcher(&*logging_port);
  }
  ~Session() { port.set_watcher(nullptr); }

  static std::optional<LoggingSerialPort> LoggingPortOf(SerialPort& port, LineLog* line_log) {
    if (line_log == nullptr) return std::nullopt;
    return std::optional<LoggingSerialPort>(std::in_place, port, *line_log);
  }

  TermiosSerialPort port;
  MonotonicClock clock;
  LpPrinter printer;
  PosixFileSystem files;
  TerminalFrontend frontend;
  std::optional<LoggingSerialPort> logging_port;
  PollWaiter waiter;
  Korax korax;
};

int RunProgram(const Options& options) {
  std::array<std::string, kSerialPorts> devices = options.devices;
  sim::SimOptions sim;
  if (const std::string wrong = options.simulate ? CheckSimulatedDrive(options, sim) : "";
      !wrong.empty()) {
    std::fputs(UsageErrorText("korax", wrong).c_str(), stderr);
    return kUsageExitStatus;
  }
  SessionLog log;
  if (!OpenSessionLog(options.log_file, log)) return kUsageExitStatus;
  // The drive child is started before our handlers exist, so it does not inherit them.
  std::unique_ptr<SimulatedDriveProcess> drive;
  if (options.simulate && !StartSimulatedDrive(sim, drive, devices)) return kCannotStartStatus;
  NoteSessionStart(log, VersionText(), devices);
  LineLog* const line_log = log.line_log();

  InstallSignalHandlers();
  int status = 0;
  std::array<char, kExitMessageBytes + 96> message{};
  std::string exit_report;
  std::string terminal_note;
  {
    // On the heap: the program's state holds its screens and buffers.
    const auto session = std::make_unique<Session>(devices, options, line_log);
    Korax& k = session->korax;
    k.disk.drive_directories = options.drive_directories;
    if (line_log != nullptr) {
      session->printer.failures().note = [line_log](std::string_view why) {
        line_log->Note("printer: " + std::string(why), LogTimeNow());
      };
    }

    try {
      StartUp(k);
    } catch (const ProgramExit& exit) {
      status = exit.status;
    } catch (const std::bad_alloc&) {
      status = kOutOfMemoryStatus;
      std::snprintf(message.data(), message.size(), "korax: out of memory\n");
    } catch (const std::exception& e) {
      status = kInternalErrorStatus;
      std::snprintf(message.data(), message.size(), "korax: internal error: %s\n",
                    TerminalSafe(e.what()).c_str());
    }
    if (message[0] == '\0') {
      // messages.at_exit is the program's own fixed buffer; copy it bounded, whatever it holds.
      const auto& kept = k.messages.at_exit;
      const std::size_t length = strnlen(kept.data(), kept.size());
      std::memcpy(message.data(), kept.data(), std::min(length, message.size() - 1));
    }
    exit_report = session->printer.failures().ExitReport();
    if (!k.messages.save_warning.empty()) {
      exit_report += TerminalSafe(k.messages.save_warning) + "\n";
    }
    terminal_note = session->frontend.note();
    // The screen goes back first, so the message lands on the user's own terminal.
    session->frontend.Restore();
  }
  WriteAll(STDOUT_FILENO, message.data(), strnlen(message.data(), message.size()));
  // The screen only said "Cannot open the printer!"; here is why, in the printer's words; and
  // a save whose directory could not be synced.
  WriteAll(STDERR_FILENO, exit_report.data(), exit_report.size());
  // Why there was no screen, or which terminal description stood in for a missing one.
  WriteAll(STDERR_FILENO, terminal_note.data(), terminal_note.size());
  FinishSessionLog(log, options.log_file);
  return status;
}

int Run(int argc, char** argv) {
  const std::span<const char* const> args(const_cast<const char* const*>(argv) + 1,
                                          argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
  const Options options = ParseOptions(args, [](const char* name) { return std::getenv(name); });
  switch (options.action) {
    case OptionAction::kHelp:
      std::fputs(HelpText().c_str(), stdout);
      return 0;
    case OptionAction::kVersion:
      std::fputs(VersionText().c_str(), stdout);
      return 0;
    case OptionAction::kListPorts:
      std::fputs(FormatPortList(ListPorts()).c_str(), stdout);
      return 0;
    case OptionAction::kError:
      std::fputs(UsageErrorText("korax", options.error).c_str(), stderr);
      return kUsageExitStatus;
    case OptionAction::kCommand:
      break;
    case OptionAction::kRun:
      break;
  }
  return options.action == OptionAction::kCommand ? RunCommandLine(options) : RunProgram(options);
}

int Main(int argc, char** argv) {
  EndCleanlyWhenMemoryRunsOut("korax");
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    TellOutOfMemory("korax");
    return kOutOfMemoryStatus;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korax: internal error: %s\n", TerminalSafe(e.what()).c_str());
    return kInternalErrorStatus;
  } catch (const ProgramExit& exit) {
    return exit.status;  // a signal before the program proper started
  }
}

}  // namespace
}  // namespace korax

int main(int argc, char** argv) { return korax::Main(argc, argv); }
