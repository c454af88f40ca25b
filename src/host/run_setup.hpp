// What the interactive program and the fleet commands share around a run: the simulated drive
// of --simulate started, the line log of --log with its session header, and the log's end.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/line_log.hpp"
#include "host/pty_drive.hpp"
#include "host/termios_serial_port.hpp"
#include "sim/sim_options.hpp"

namespace korax {

// The simulated drive of --simulate, as the options ask for it, started; it becomes COM1's device.
// False, with the reason on the standard error, when it cannot start. Called before the signal
// handlers exist, so the child does not inherit them.
bool StartSimulatedDrive(const sim::SimOptions& sim, std::unique_ptr<SimulatedDriveProcess>& drive,
                         std::array<std::string, kSerialPorts>& devices);

// The --log file, open for the whole run.
struct SessionLog {
  std::unique_ptr<LogFile> file;
  std::optional<LineLog> log;
  LineLog* line_log() { return log ? &*log : nullptr; }
};
// Opens --log's file (nothing without --log); false, with the reason on the standard error,
// when it cannot be kept: a user who asked for a record must know it is not being kept.
bool OpenSessionLog(const std::string& path, SessionLog& log);
// The header that tells one session from the next in an appended file: the program's version
// line and the devices.
void NoteSessionStart(SessionLog& log, std::string_view version,
                      const std::array<std::string, kSerialPorts>& devices);
// Ends the log; says on the standard error when it stopped early (a full disk).
void FinishSessionLog(SessionLog& log, const std::string& path);

}  // namespace korax
