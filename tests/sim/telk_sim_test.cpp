// The telk-sim program through a real pseudo-terminal: the device line, answers, the rate
// switch, a closed and reopened line, the log and the link, and bad options.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.hpp"

// Runs the built telk-sim binary as a child process and talks to it over the pseudo-terminal it
// names on its stdout. Start spawns it with stdout on a pipe, FirstLine reads the device name from
// that pipe, OpenLine and Ask carry the exchange, and StopAndWait ends and reaps the child. The
// log and the link are judged only after the child has exited.
extern char** environ;

namespace {

const std::string kTelkSim = std::string(KORAX_BINARY_DIR) + "/telk-sim";

// The caller owns both members: nothing closes out or reaps pid by itself. A pid of -1 means that
// no child was started.
struct Child {
  pid_t pid = -1;
  int out = -1;  // its stdout
};

Child Start(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::vector<std::string> all = {kTelkSim};
  all.insert(all.end(), args.begin(), args.end());
  // The pointers are taken only once the vector is complete, since a later insert could move the
  // strings and leave argv dangling.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  Child child;
  if (posix_spawn(&child.pid, kTelkSim.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    child.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end gone, the pipe reaches its end when the child exits, so FirstLine
  // need not sit out its timeout.
  close(pipe_fds[1]);
  child.out = pipe_fds[0];
  return child;
}

// Bytes from fd until `want` bytes came or `ms` passed.
std::string ReadFor(int fd, std::size_t want, int ms) {
  std::string got;
  while (got.size() < want) {
    pollfd pfd{fd, POLLIN, 0};
    // The wait starts afresh for each read, so ms limits each gap between bytes and not the whole
    // answer.
    if (poll(&pfd, 1, ms) <= 0) break;
    char buffer[256];
    // Never takes more than is still wanted; the rest stays in the descriptor for the next call.
    const ssize_t n = read(fd, buffer, std::min(sizeof buffer, want - got.size()));
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

std::string FirstLine(int fd) {
  std::string line;
  while (line.empty() || line.back() != '\n') {
    // One byte at a time, so nothing behind the newline is consumed.
    const std::string c = ReadFor(fd, 1, 2000);
    if (c.empty()) break;
    line += c;
  }
  if (!line.empty()) line.pop_back();
  return line;
}

int OpenLine(const std::string& device, speed_t speed) {
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  termios t{};
  tcgetattr(fd, &t);
  // Raw mode stops the terminal layer from echoing, from holding input until a line ends and from
  // turning CR into newline, so answers arrive byte for byte.
  cfmakeraw(&t);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

std::string Ask(int fd, const std::string& line, std::size_t answer_size, int ms = 1000) {
  if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "";
  return ReadFor(fd, answer_size, ms);
}

// Needs a real pid, as kill with -1 would signal every process the user may signal. The result is
// -1 if a signal ended the child, so a 0 shows that it left by itself on SIGTERM.
int StopAndWait(const Child& child) {
  kill(child.pid, SIGTERM);
  int status = 0;
  waitpid(child.pid, &status, 0);
  close(child.out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TelkSim, ServesTheDriveOnAPseudoTerminal) {
  if (access(kTelkSim.c_str(), X_OK) != 0) GTEST_SKIP() << "build the telk-sim target first";
  const korax::testing::ScratchDir scratch("korax-telk-sim");
  const std::filesystem::path& dir = scratch.path();
  const std::string log = (dir / "drive.log").string();
  const std::string link = (dir / "ttyTELK").string();

  const Child child = Start({"--log", log, "--link", link});
  ASSERT_GT(child.pid, 0);
  const std::string device = FirstLine(child.out);
  ASSERT_EQ(device.rfind("/dev/pts/", 0), 0u) << device;
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), device);

  int fd = OpenLine(link, B1200);
  ASSERT_GE(fd, 0);
  // The sizes count the CR: four digits and a CR make 5, sixteen and a CR make 17.
  EXPECT_EQ(Ask(fd, "#00\r", 5), "2500\r");
  EXPECT_EQ(Ask(fd, "1:!inst\r", 17), "0000000000010011\r");
  // Both ends to 9600; the drive answers at the new rate only.
  EXPECT_EQ(Ask(fd, "BH\r", 1, 100), "");
  close(fd);
  // The other end closes and comes back; the drive is still there, still at 9600.
  fd = OpenLine(device, B9600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Ask(fd, "#02\r", 2), "8\r");
  EXPECT_EQ(Ask(fd, "what\r", 5), "?E01\r");
  close(fd);

  EXPECT_EQ(StopAndWait(child), 0);
  // symlink_status does not follow the link; a link left dangling would still count as existing
  // and fail here.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> lines;
  // Drops the first word of each log line, up to and including the first space. A line without a
  // space stays whole, as npos + 1 is 0.
  for (std::string l; std::getline(text, l);) lines.push_back(l.substr(l.find(' ') + 1));
  EXPECT_EQ(lines,
            (std::vector<std::string>{"< #00", "> 2500", "< 1:!inst", "> 0000000000010011", "< BH",
                                      "= 9600", "< #02", "> 8", "< what", "> ?E01"}));
}

TEST(TelkSim, BadOptionsExitWithStatusTwo) {
  if (access(kTelkSim.c_str(), X_OK) != 0) GTEST_SKIP() << "build the telk-sim target first";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--bps", "2400"},
                                             {"--fault", "smoke"},
                                             {"--frobnicate"},
                                             {"--values"},
                                             {"--bps=2400"},
                                             {"--", "--log", "drive.log"}}) {
    const Child child = Start(args);
    ASSERT_GT(child.pid, 0);
    int status = 0;
    // Reaped before the pipe is read, so an empty read means the child printed nothing, not that
    // it was slow.
    waitpid(child.pid, &status, 0);
    EXPECT_EQ(ReadFor(child.out, 1, 100), "") << args[0];  // no device line
    close(child.out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args[0];
  }
}

}  // namespace
