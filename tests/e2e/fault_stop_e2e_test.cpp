// Stops that must work, on the real korax: a command blocked on its output (the open of a FIFO
// that nobody reads yet, a write into a full pipe) still ends at SIGTERM and Ctrl-C; korax in a
// window that is closed under it without a SIGHUP ends as on one, its simulated drive with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/command_process.hpp"
#include "support/process_ended.hpp"

namespace korax::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The signal sent once the command has run for a while, and what it ends with.
struct Stop {
  int signo;
  int status;
  std::string err;
};
const std::vector<Stop> kStops = {{SIGTERM, 143, "korax: stopped by SIGTERM\n"},
                                  {SIGINT, 130, "korax: stopped by Ctrl-C\n"}};

TEST(FaultStop, AMonitorWaitingForTheReaderOfItsFifoEnds) {
  const ScratchDir dir("fault-fifo");
  ASSERT_EQ(mkfifo((dir.path() / "rows.csv").c_str(), 0600), 0);
  for (const Stop& stop : kStops) {
    Command monitor(dir.path(), {"--simulate", "--bps", "9600", "monitor", "#00", "--every", "100",
                                 "--csv", "rows.csv"});
    std::this_thread::sleep_for(milliseconds(500));  // in the open by now
    kill(monitor.pid(), stop.signo);
    const Ran r = monitor.Wait(5'000);
    EXPECT_EQ(r.status, stop.status) << stop.signo;
    EXPECT_EQ(r.err, stop.err);
  }
}

TEST(FaultStop, ACommandWritingIntoAFullPipeEnds) {
  const ScratchDir dir("fault-pipe");
  {
    std::ofstream big(dir.path() / "big.prm", std::ios::binary);
    for (int n = 0; n < 40'000; ++n) big << "S" << n << "\r\n#00=1\r\n";
  }
  for (const Stop& stop : kStops) {
    // `korax records big.prm | (sleep 100)`: a reader that never reads.
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    CommandSetup setup;
    setup.tag = "records";
    setup.out_fd = pipe_fds[1];
    Command records(dir.path(), {"records", "big.prm"}, setup);
    close(pipe_fds[1]);
    // The pipe is full once it has been readable for a while and the command still runs.
    pollfd readable{pipe_fds[0], POLLIN, 0};
    ASSERT_EQ(poll(&readable, 1, 5'000), 1);
    std::this_thread::sleep_for(milliseconds(300));
    kill(records.pid(), stop.signo);
    const Ran r = records.Wait(5'000);
    EXPECT_EQ(r.status, stop.status) << stop.signo;
    EXPECT_EQ(r.err, stop.err);
    close(pipe_fds[0]);
  }
}

// `su - user -c 'korax --simulate'` in a tmux window: korax runs in a session of its own, with
// the window's terminal as its input and output but not as its controlling terminal, so closing
// the window sends it no SIGHUP; its input ends (EIO) instead.
TEST(FaultStop, AWindowClosedUnderASessionWithoutAControllingTerminalEndsKorax) {
  const ScratchDir dir("fault-window");
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  const std::string korax = BinaryPath("korax");
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal, and none is taken: O_NOCTTY
    const int tty = open(slave.c_str(), O_RDWR | O_NOCTTY);
    if (tty < 0 || dup2(tty, 0) < 0 || dup2(tty, 1) < 0 || chdir(dir.path().c_str()) != 0) {
      _exit(126);
    }
    const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || dup2(err, 2) < 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("KORAX_GRAPHICS", "symbols", 1);
    execl(korax.c_str(), korax.c_str(), "--simulate", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  // The title screen is drawn (output, then a quiet while), the simulated drive beside it.
  std::size_t shown = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 300) <= 0) {
      if (shown > 0) break;
      continue;
    }
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    shown += static_cast<std::size_t>(n);
  }
  ASSERT_GT(shown, 0U);
  const std::vector<pid_t> running = KoraxesIn(dir.path());
  EXPECT_EQ(running.size(), 2U) << "korax and its simulated drive";

  close(master);  // the window is closed
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 500 && (done = waitpid(pid, &status, WNOHANG)) == 0; ++i) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  if (done != pid) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "korax outlived its terminal";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 129) << status;
  for (const pid_t p : running) {
    for (int i = 0; i < 500 && !testing::ProcessEnded(p); ++i) {
      std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_TRUE(testing::ProcessEnded(p)) << p;
  }
}

}  // namespace
}  // namespace korax::e2e
