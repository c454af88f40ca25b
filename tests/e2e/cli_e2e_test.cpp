// The real korax binary from the command line: help, version, port listing, bad options, no
// terminal, and a terminating signal in the middle of a session.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char* const kKorax = KORAX_BINARY_DIR "/korax";

struct Result {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

std::string ReadAll(int fd) {
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, n);
  return text;
}

// Runs korax with its standard streams on pipes (so not a terminal), stdin empty.
Result RunKorax(std::vector<std::string> args) {
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> argv{const_cast<char*>(kKorax)};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, kKorax, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  Result r;
  r.out = ReadAll(out[0]);  // small outputs: reading one pipe after the other cannot block
  r.err = ReadAll(err[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

TEST(CommandLine, OptionsThroughTheRealBinary) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_starts, err_has;
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, "Usage: korax [OPTION]... [DEVICE]\n", ""},
      {{"--version"}, 0, "korax 1.95", ""},
      {{"--list-ports"}, 0, "", ""},
      {{"--frobnicate"}, 2, "", "korax: unknown option '--frobnicate'\n"},
      {{"--com1"}, 2, "", "korax: --com1 needs a value\n"},
      {{"--simulate", "--sim-fault", "often"}, 2, "", "unknown fault 'often'"},
      {{"--simulate", "--sim-values", "/nonexistent/drive.prm"}, 2, "", "/nonexistent/drive.prm"},
      {{"--simulate", "--sim-bps", "2400"}, 2, "", "unknown bit rate '2400'"},
      // A device as the one argument is COM1's; here it gets as far as the missing terminal.
      {{"/dev/korax-no-such-port"}, 1, "No graphics hardware detected !\n", ""},
      {{"/dev/korax-no-such-port", "--com1=/dev/ttyUSB0"}, 2, "", "both name COM1's device"},
      {{"ttyUSB0"}, 2, "", "a device is a path"},
  };
  for (const Case& c : cases) {
    const Result r = RunKorax(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << "\n" << r.err;
    EXPECT_EQ(r.out.rfind(c.out_starts, 0), 0U) << c.args[0] << ": " << r.out;
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << c.args[0] << ": " << r.err;
    if (c.status == 2) {
      EXPECT_TRUE(r.out.empty()) << "usage errors go to stderr only";
    }
  }
  // Every port listed is one line naming a device, or the one line saying there are none.
  const Result ports = RunKorax({"--list-ports"});
  ASSERT_FALSE(ports.out.empty());
  EXPECT_TRUE(ports.out == "No serial ports found.\n" || ports.out.rfind("/dev/", 0) == 0)
      << ports.out;
}

TEST(CommandLine, WithoutATerminalThereIsNoGraphicsAndStatusOne) {
  const Result r = RunKorax({"--com1", "/dev/korax-no-such-port"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "No graphics hardware detected !\n");
  EXPECT_EQ(r.err, "korax: the standard output is not a terminal; korax shows its screen on one\n");
}

// Reads the pty until `want` bytes came or the time is up.
std::string ReadFor(int fd, std::chrono::milliseconds limit, std::size_t want = SIZE_MAX) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (got.size() < want && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, n);
  }
  return got;
}

TEST(CommandLine, TerminatingSignalEndsASessionWithItsStatus) {
  struct Case {
    int signo;
    int status;
  };
  for (const Case& c : {Case{SIGTERM, 143}, Case{SIGHUP, 129}}) {
    int master = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("KORAX_GRAPHICS", "symbols", 1);
      execl(kKorax, kKorax, "--simulate", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The title screen is up and the program sleeps waiting for Enter.
    ASSERT_FALSE(ReadFor(master, std::chrono::milliseconds(2000), 1).empty());
    ReadFor(master, std::chrono::milliseconds(200));  // let it settle into its wait
    kill(pid, c.signo);
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end) {
      ReadFor(master, std::chrono::milliseconds(20));
    }
    if (done == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    close(master);
    ASSERT_EQ(done, pid) << "korax did not end on signal " << c.signo;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself, not by unwinding";
    EXPECT_EQ(WEXITSTATUS(status), c.status);
  }
}

}  // namespace
