// Running a fault case in a child process: after a setup that must not touch the test process
// (another user, a file size limit), with what the case saw sent back through a pipe.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace korax::testing {

inline constexpr uid_t kNobody = 65534;

// Permission bits and the sticky bit do not bind root: as root the child becomes `nobody`.
inline void BecomeOrdinaryUser() {
  if (geteuid() != 0) return;
  if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
}

// Runs `setup`, then `body` in a child; returns what `body` returned.
inline std::string RunInChild(const std::function<void()>& setup,
                              const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    setup();
    const std::string out = body();
    (void)!write(pipe_fds[1], out.data(), out.size());
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string out;
  char buffer[256];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child crashed";
  return out;
}

}  // namespace korax::testing
