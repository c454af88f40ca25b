// The simulated drive on a pseudo-terminal: pacing its bytes in real time, following the other
// end's bit rate through the pty's settings, and the child process.
#include "host/pty_drive.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/line_speed.hpp"
#include "host/monotonic_clock.hpp"
#include "host/write_all.hpp"

namespace korax {
namespace {

// With no other end on the pty the master reports a hang-up at once; look again this often.
// A program that opens the line then has its first line read within a byte time or two, as a
// drive would: later, a lone CR that ends a stream left on would come after the stream's
// next line.
constexpr std::int64_t kNoPeerRetryNs = 2'000'000;

volatile sig_atomic_t g_stop_signal = 0;

void NoteStop(int signal) { g_stop_signal = signal; }

// The other end's rates as it set them on its side (the master reads the slave's settings); 0
// for a rate the drive cannot speak, so that everything is garbage then.
struct PeerRates {
  int send_bps = 0;     // what the other end sends at
  int receive_bps = 0;  // what it listens at
};
PeerRates ReadPeerRates(int master_fd) {
  termios t{};
  if (tcgetattr(master_fd, &t) != 0) return {};
  return {BpsOfSpeed(cfgetospeed(&t)), BpsOfSpeed(cfgetispeed(&t))};
}

timespec ToTimespec(std::int64_t ns) {
  ns = std::max<std::int64_t>(ns, 0);
  return {static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
}

// The real-time loop: bytes from the other end go to the drive with the time they arrived;
// the drive's bytes go out when their line time has come. Returns when a stop signal arrives.
void RunLoop(int master_fd, LinePeer& drive) {
  sigset_t stops;
  sigemptyset(&stops);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stops, s);
  sigset_t old_mask;
  sigprocmask(SIG_BLOCK, &stops, &old_mask);
  struct sigaction action {};
  action.sa_handler = NoteStop;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
  // The stop signals are let in only while the loop sleeps, so none is lost between checks.
  sigset_t wait_mask = old_mask;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigdelset(&wait_mask, s);

  const std::int64_t start = MonotonicNowNs();
  auto now = [start] { return MonotonicNowNs() - start; };
  std::array<char, 512> in{};
  std::array<char, 256> out{};
  bool no_peer = false;

  while (g_stop_signal == 0) {
    const std::int64_t t = now();
    std::size_t count = 0;
    int receive_bps = -1;
    for (auto due = drive.NextByteTime(); due && *due <= t && count < out.size();
         due = drive.NextByteTime()) {
      if (receive_bps < 0) receive_bps = ReadPeerRates(master_fd).receive_bps;
      out[count++] = static_cast<char>(drive.TakeByte(receive_bps));
    }
    // With nobody on the other end the bytes are simply lost, as on an unplugged line.
    if (count > 0) WriteAll(master_fd, out.data(), count);

    std::optional<std::int64_t> wait_ns;
    if (const auto due = drive.NextByteTime()) wait_ns = std::max<std::int64_t>(*due - now(), 0);
    if (no_peer) wait_ns = std::min(wait_ns.value_or(kNoPeerRetryNs), kNoPeerRetryNs);
    const timespec timeout = ToTimespec(wait_ns.value_or(0));
    pollfd pfd{master_fd, POLLIN, 0};
    const int ready =
        ppoll(no_peer ? nullptr : &pfd, no_peer ? 0 : 1, wait_ns ? &timeout : nullptr, &wait_mask);
    if (ready < 0 || no_peer) {
      no_peer = false;  // after a signal or the retry sleep, look at the pty again
      continue;
    }
    if ((pfd.revents & POLLIN) != 0) {
      const ssize_t n = read(master_fd, in.data(), in.size());
      if (n > 0) {
        const std::int64_t arrived = now();
        const int send_bps = ReadPeerRates(master_fd).send_bps;
        for (ssize_t i = 0; i < n; ++i) {
          drive.Receive(static_cast<std::uint8_t>(in[static_cast<std::size_t>(i)]), arrived,
                        send_bps);
        }
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      no_peer = true;  // EIO: the other end has closed
      continue;
    }
    if ((pfd.revents & (POLLHUP | POLLERR)) != 0) no_peer = true;
  }
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
}

}  // namespace

int OpenDrivePty(int bps, std::string* slave_path, std::string* error) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) {
    *error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    return -1;
  }
  std::array<char, 128> name{};
  termios t{};
  if (grantpt(master) != 0 || unlockpt(master) != 0 ||
      ptsname_r(master, name.data(), name.size()) != 0 || tcgetattr(master, &t) != 0) {
    *error = std::string("cannot set up the pseudo-terminal: ") + std::strerror(errno);
    close(master);
    return -1;
  }
  // Raw both ways, so the drive's CRs arrive as CRs and nothing is echoed back to it; these are
  // the slave's settings, which a program opening it may change.
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&t, SpeedOfBps(bps));
  cfsetospeed(&t, SpeedOfBps(bps));
  if (tcsetattr(master, TCSANOW, &t) != 0) {
    *error = std::string("cannot set up the pseudo-terminal: ") + std::strerror(errno);
    close(master);
    return -1;
  }
  *slave_path = name.data();
  return master;
}

void RunDriveOnPty(int master_fd, LinePeer& drive) {
  g_stop_signal = 0;
  RunLoop(master_fd, drive);
}

SimulatedDriveProcess::~SimulatedDriveProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // The child stops at its next wake-up; give it a moment, then make sure.
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) != 0) return;
    const timespec pause{0, 5'000'000};
    nanosleep(&pause, nullptr);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

std::unique_ptr<SimulatedDriveProcess> SpawnSimulatedDrive(const sim::SimOptions& options,
                                                           std::string* error) {
  std::string slave;
  const int master = OpenDrivePty(options.bps, &slave, error);
  if (master < 0) return nullptr;
  // The child says whether it runs: one 0 byte, or its error message.
  std::array<int, 2> ready{-1, -1};
  if (pipe2(ready.data(), O_CLOEXEC) != 0) {
    *error = std::strerror(errno);  // the caller says what could not start
    close(master);
    return nullptr;
  }
  std::fflush(nullptr);  // nothing buffered may be written twice
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    *error = std::strerror(errno);
    close(master);
    close(ready[0]);
    close(ready[1]);
    return nullptr;
  }
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(0);  // the parent is already gone
    setsid();  // away from the terminal: its signals are the parent's business
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int m = fcntl(master, F_DUPFD, 10);
    const int w = fcntl(ready[1], F_DUPFD, 10);
    const int null_fd = open("/dev/null", O_RDWR);
    if (m < 0 || w < 0 || null_fd < 0) _exit(1);
    for (int fd = 0; fd < 3; ++fd) dup2(null_fd, fd);
    dup2(m, 3);
    dup2(w, 4);
    close_range(5, ~0U, 0);
    sim::DriveLog log;
    std::string child_error;
    const std::unique_ptr<LinePeer> drive = sim::SetUpLine(options, log, &child_error);
    if (!drive) {
      WriteAll(4, child_error.data(), child_error.size());
      _exit(1);
    }
    WriteAll(4, "", 1);
    close(4);
    RunDriveOnPty(3, *drive);
    _exit(0);
  }
  close(master);
  close(ready[1]);
  std::string report;
  std::array<char, 256> chunk{};
  for (;;) {
    const ssize_t n = read(ready[0], chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    report.append(chunk.data(), static_cast<std::size_t>(n));
  }
  close(ready[0]);
  if (report.size() != 1 || report[0] != '\0') {
    *error = report.empty() ? std::string("the simulated drive did not start") : report;
    waitpid(pid, nullptr, 0);
    return nullptr;
  }
  return std::make_unique<SimulatedDriveProcess>(pid, slave);
}

}  // namespace korax
