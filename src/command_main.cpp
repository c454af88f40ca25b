// The real services of a fleet command, and its end.
#include "command_main.hpp"

#include <csignal>
#include <cstdio>
#include <memory>

#include "app/option_table.hpp"
#include "cli/command_failure.hpp"
#include "cli/command_session.hpp"
#include "host/file_system.hpp"
#include "host/headless_services.hpp"
#include "host/monotonic_clock.hpp"
#include "host/poll_waiter.hpp"
#include "host/run_setup.hpp"
#include "host/signals.hpp"
#include "platform/program_exit.hpp"

namespace korax {

namespace {

// The services of one run; the port gives the line back in its destructor.
struct CommandServices {
  CommandServices(const std::array<std::string, kSerialPorts>& devices, LineLog* log)
      : port(devices),
        logging_port(log != nullptr ? std::make_unique<LoggingSerialPort>(port, *log) : nullptr),
        waiter(clock, port, nullptr, log) {
    if (logging_port) port.set_watcher(logging_port.get());
  }
  ~CommandServices() { port.set_watcher(nullptr); }
  CommandServices(const CommandServices&) = delete;
  CommandServices& operator=(const CommandServices&) = delete;

  CommandPlatform platform() {
    return CommandPlatform{logging_port ? static_cast<SerialPort&>(*logging_port) : port, clock,
                           waiter, files};
  }

  TermiosSerialPort port;
  std::unique_ptr<LoggingSerialPort> logging_port;
  MonotonicClock clock;
  PollWaiter waiter;
  PosixFileSystem files;
};

}  // namespace

int RunCommandLine(const Options& options) {
  std::array<std::string, kSerialPorts> devices = options.devices;
  sim::SimOptions sim;
  if (const std::string wrong = options.simulate ? CheckSimulatedDrive(options, sim) : "";
      !wrong.empty()) {
    std::fputs(UsageErrorText("korax", wrong).c_str(), stderr);
    return kUsageExitStatus;
  }
  SessionLog log;
  // A log that cannot be written is a file the command cannot write, not a usage mistake.
  if (!OpenSessionLog(options.log_file, log)) return kCommandFileError;
  std::unique_ptr<SimulatedDriveProcess> drive;
  sim.bps = options.command.bps;  // the simulated drive is at the rate the command sets
  if (options.simulate && !StartSimulatedDrive(sim, drive, devices)) return kCommandNoDevice;
  NoteSessionStart(log, VersionText(), devices);

  InstallSignalHandlers();
  StandardCommandIo io;
  int status = 0;
  try {
    CommandServices services(devices, log.line_log());
    status = RunCommand(options, services.platform(), io);
  } catch (const ProgramExit& exit) {
    // Everything the command held was given back on the way here: a save not finished left
    // the file as it was.
    status = exit.status;
    const int signo = status - 128;
    io.Err(std::string("korax: stopped by ") +
           (signo == SIGINT    ? "Ctrl-C"
            : signo == SIGTERM ? "SIGTERM"
                               : "a signal") +
           "\n");
  }
  FinishSessionLog(log, options.log_file);
  return status;
}

}  // namespace korax
