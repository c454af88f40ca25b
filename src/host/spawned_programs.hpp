// The program runner on Linux: each program a child in a session of its own, found on the PATH
// of the environment it is given, its output read through pipes while it runs, stopped whole at
// its time limit or when an ending signal of ours arrives.
#pragma once

#include "platform/program_runner.hpp"

namespace korax {

// How much of a program's output and errors is kept; what comes beyond is read and dropped.
inline constexpr std::size_t kProgramOutputLimit = 1U << 20U;
inline constexpr std::size_t kProgramErrorsLimit = 16U << 10U;

class SpawnedPrograms : public ProgramRunner {
 public:
  ProgramResult Run(const ProgramCall& call) override;
};

}  // namespace korax
