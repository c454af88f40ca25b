// Other programs run for the fleet (git): without a shell, with the environment they are given
// and nothing else of ours, in a directory, bounded in time, their output caught.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korax {

struct ProgramCall {
  std::string program;  // a name looked for on the PATH of `environment`, or a path
  std::vector<std::string> args;
  std::string directory;                 // where it runs
  std::vector<std::string> environment;  // NAME=value, the whole of it
  double seconds = 0;                    // the time limit
};

enum class ProgramEnd : std::uint8_t {
  kExited,      // `status` holds its exit status
  kNotStarted,  // `output` says why (not installed, not allowed)
  kTimedOut,    // stopped, with whatever it started
  kSignalled,   // ended by a signal of its own
};

struct ProgramResult {
  ProgramEnd end = ProgramEnd::kNotStarted;
  int status = -1;
  std::string output;  // its standard output, up to a limit
  std::string errors;  // its standard error, up to a limit
};

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Runs the program to its end or its time limit. An ending signal of our own stops it and
  // ends the run from here as from every wait.
  virtual ProgramResult Run(const ProgramCall& call) = 0;
};

}  // namespace korax
