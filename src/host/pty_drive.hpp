// The simulated drive behind a pseudo-terminal in real time, for telk-sim and korax --simulate:
// the pseudo-terminal, the loop that runs the drive on it, and the child process of --simulate.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "sim/sim_options.hpp"
#include "sim/simulated_drive.hpp"

namespace korax {

// A new pseudo-terminal's master, in raw mode at `bps`, not inherited by programs run later;
// its slave's path in *slave_path. -1 with a message on failure.
int OpenDrivePty(int bps, std::string* slave_path, std::string* error);

// Runs `drive` (one simulated drive or a bus of them) on an open pseudo-terminal master until
// SIGTERM, SIGINT or SIGHUP. The other end may open and close the slave any number of times
// meanwhile.
void RunDriveOnPty(int master_fd, LinePeer& drive);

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
std::unique_ptr<SimulatedDriveProcess> SpawnSimulatedDrive(const sim::SimOptions& options,
                                                           std::string* error);

}  // namespace korax
