// SIGTSTP and SIGCONT read from the signal descriptor: the terminal is handed back before the
// process stops and taken again after it continues; an ending signal still ends the program;
// a crash takes a running print job's processes with it.
#include "host/signals.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "host/stop_continue.hpp"
#include "korax.hpp"
#include "support/process_ended.hpp"

namespace korax {
namespace {

// Writes what the terminal side was asked to do into a pipe, one line each.
struct Recorder : TerminalHandover {
  explicit Recorder(int fd) : fd(fd) {}
  void Say(const char* text) const {
    [[maybe_unused]] const ssize_t n = write(fd, text, std::char_traits<char>::length(text));
  }
  void HandBack() override { Say("hand back\n"); }
  void TakeBack() override { Say("take back\n"); }
  int fd;
};

std::string ReadSome(int fd) {
  char buffer[256];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

TEST(Signals, StopHandsTheTerminalBackAndContinueTakesItAgain) {
  // In a child with a process group of its own, so that SIGTSTP really stops it.
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(out[0]);
    setpgid(0, 0);
    InstallSignalHandlers();
    Recorder recorder(out[1]);
    SetTerminalHandover(&recorder);
    kill(getpid(), SIGTSTP);
    ThrowIfSignalled();  // stops in here until the parent continues it
    recorder.Say("running\n");
    kill(getpid(), SIGCONT);  // a continue with no stop of ours before it (SIGSTOP)
    ThrowIfSignalled();
    kill(getpid(), SIGTERM);
    try {
      ThrowIfSignalled();
    } catch (const ProgramExit& exit) {
      recorder.Say(exit.status == 143 ? "exit 143\n" : "exit other\n");
    }
    _exit(0);
  }
  close(out[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
  EXPECT_EQ(ReadSome(out[0]), "hand back\n") << "handed back before the stop";
  kill(pid, SIGCONT);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  std::string rest;
  for (std::string got; !(got = ReadSome(out[0])).empty();) rest += got;
  EXPECT_EQ(rest, "take back\nrunning\ntake back\nexit 143\n");
  close(out[0]);
}

TEST(Signals, ACrashEndsThePrintJobsProcessGroupToo) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(out[0]);
    InstallSignalHandlers();
    const pid_t job = fork();  // a spooler in a session of its own, as lp runs
    if (job == 0) {
      setsid();
      execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
      _exit(127);
    }
    [[maybe_unused]] const ssize_t n = write(out[1], &job, sizeof job);
    for (int i = 0; i < 200 && getpgid(job) != job; ++i) usleep(5000);
    SetCrashKillGroup(job);
    raise(SIGSEGV);
    _exit(0);
  }
  close(out[1]);
  pid_t job = -1;
  ASSERT_EQ(read(out[0], &job, sizeof job), static_cast<ssize_t>(sizeof job));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV);
  for (int i = 0; i < 200 && !testing::ProcessEnded(job); ++i) usleep(5000);
  EXPECT_TRUE(testing::ProcessEnded(job));
}

}  // namespace
}  // namespace korax
