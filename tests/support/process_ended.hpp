// Whether a process has ended, for tests of what a program leaves running.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

namespace korax::testing {

// Gone, or a zombie that nobody reaped yet.
inline bool ProcessEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t paren = line.rfind(')');
  return paren != std::string::npos && line.size() > paren + 2 && line[paren + 2] == 'Z';
}

}  // namespace korax::testing
