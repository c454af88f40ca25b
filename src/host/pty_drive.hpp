// The simulated drive behind a pseudo-terminal in real time: the loop that runs it, the child
// process that `korax --simulate` starts, and the pieces telk-sim shares with it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "sim/simulated_drive.hpp"

namespace korax {

struct SimOptions {
  std::string values_file;  // parameter-record or data-table text; empty: built-in values
  std::string log_file;     // every line received and sent, with its time; empty: none
  int bps = 1200;           // the drive's rate at start
  std::string fault;        // "", "none", "slow", "nocr" (or "no-cr"), "noise", "silent"
};

// The fault a name stands for; false for an unknown name.
bool ParseFault(const std::string& name, sim::Fault* fault);

// The drive's values for these options: the built-in ones with the values file laid over
// them. False, with a message naming the file, when the file cannot be read or holds a value
// that cannot be used.
bool LoadSimValues(const SimOptions& options, sim::DriveValues* values, std::string* error);

// Checks the options (rate, fault, values file) before anything is started.
bool CheckSimOptions(const SimOptions& options, std::string* error);

// A new pseudo-terminal's master, in raw mode at `bps`, not inherited by programs run later;
// its slave's path in *slave_path. -1 with a message on failure.
int OpenDrivePty(int bps, std::string* slave_path, std::string* error);

// Runs the drive on an open pseudo-terminal master until SIGTERM or SIGINT; returns 0 then, or
// 1 when the options cannot be used (with a message on stderr). The other end may open and
// close the slave any number of times meanwhile.
int RunDriveOnPty(int master_fd, const SimOptions& options);

// A drive running in a child process; ending the object ends the child.
class SimulatedDriveProcess {
 public:
  SimulatedDriveProcess(pid_t pid, std::string device) : pid_(pid), device_(std::move(device)) {}
  ~SimulatedDriveProcess();  // SIGTERM, then waits for the child
  SimulatedDriveProcess(const SimulatedDriveProcess&) = delete;
  SimulatedDriveProcess& operator=(const SimulatedDriveProcess&) = delete;

  // The slave side to open as the drive's serial line.
  const std::string& device() const { return device_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
  std::string device_;
};

// Forks a child that runs the drive on a new pseudo-terminal and returns the handle whose
// device() to open as COM1; null with a message on failure. The child keeps none of the
// parent's descriptors but the pty and dies with the parent. Call it before other threads
// exist.
std::unique_ptr<SimulatedDriveProcess> SpawnSimulatedDrive(const SimOptions& options,
                                                           std::string* error);

}  // namespace korax
