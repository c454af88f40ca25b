// Whether a wait ends when an ending signal arrives: the wait run in a child of the test whose
// signals are read from the signal descriptor as korax's are, SIGTERM sent to it from inside
// the wait (by the program the wait runs).
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "host/signals.hpp"
#include "korax.hpp"

namespace korax::testing {

// Runs `wait` in a child with korax's signal handlers; true when it ended by ProgramExit with
// SIGTERM's status.
inline bool EndedByTerm(const std::function<void()>& wait) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    InstallSignalHandlers();
    int status = 1;
    try {
      wait();
    } catch (const ProgramExit& exit) {
      status = exit.status == 143 ? 0 : 2;
    }
    _exit(status);
  }
  int status = -1;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace korax::testing
