// The simulated drive on a pseudo-terminal, paced in both directions as a drive's UART is: it
// takes the PC's bytes off the line no faster than 10 bit times each, and sends its own at the
// same rate. The line benches run korax and the floor program against it.
//
// How the pacing is real on a pseudo-terminal: every byte the PC writes waits in the pty's
// queue until the drive's end takes it, and the drive's end holds at most 16 of them on their
// way, as a PC's 16550 UART holds them in its transmit FIFO. It takes a byte as soon as there
// is room (it is awake, waiting for it); the byte starts on the line then or when the byte
// before it has arrived, whichever is later, and reaches the drive 10 bit times after its
// start. So the drive never has a byte sooner than the wire would bring it, nor more bytes than
// the bit times allow: a PC that writes ahead finds its bytes waiting in the queue, and once
// the queue is full (20 KB on Linux) its writes are refused, as a serial driver refuses them
// once its buffer is full. A byte is taken only after it was written, by a wake-up that can
// come late but never early, so every error is on the slow side.
//
// Usage: paced_drive [--bps 1200|4800|9600] [--log FILE]. Prints the device to open on its first
// line and serves it until SIGTERM. The log has one line per line received ("< start end text")
// and per answer sent ("> start end text"): nanoseconds since start at which the line's first
// byte began on the wire and its CR ended there.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>

#include "host/line_speed.hpp"
#include "host/monotonic_clock.hpp"
#include "host/pty_drive.hpp"
#include "host/write_all.hpp"
#include "sim/simulated_drive.hpp"

namespace {

using korax::kNsPerSecond;

volatile sig_atomic_t g_stop = 0;
void NoteStop(int) { g_stop = 1; }

timespec ToTimespec(std::int64_t ns) {
  ns = std::max<std::int64_t>(ns, 0);
  return {static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
}

// One direction's line as the log tells it: the text of the line on its way and when its first
// byte began.
struct LineInProgress {
  std::string text;
  std::int64_t start_ns = -1;
  void Add(std::uint8_t byte, std::int64_t start, std::int64_t end, char mark, std::FILE* log) {
    if (start_ns < 0) start_ns = start;
    if (byte != '\r') {
      text.push_back(static_cast<char>(byte));
      return;
    }
    if (log != nullptr) {
      std::fprintf(log, "%c %lld %lld %s\n", mark, static_cast<long long>(start_ns),
                   static_cast<long long>(end), text.c_str());
      std::fflush(log);
    }
    text.clear();
    start_ns = -1;
  }
};

int RateOf(speed_t speed) { return korax::BpsOfSpeed(speed); }

// A byte taken from the pty's queue, on its way to the drive. At most kOnTheWire are: the one
// on the line and those behind it, as a PC's 16550 UART holds them in its transmit FIFO.
struct OnTheWire {
  std::uint8_t byte;
  std::int64_t arrives_ns;  // its last bit
};
constexpr std::size_t kOnTheWire = 16;

// With nobody on the other end, look again this often; with the PC there, at least this often.
constexpr std::int64_t kNoPeerRetryNs = 20'000'000;
constexpr std::int64_t kLookNs = 10'000'000;

}  // namespace

int main(int argc, char** argv) {
  int bps = 9600;
  const char* log_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--bps") == 0 && i + 1 < argc) {
      bps = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
      log_path = argv[++i];
    } else {
      std::fprintf(stderr, "usage: paced_drive [--bps 1200|4800|9600] [--log FILE]\n");
      return 2;
    }
  }
  std::FILE* log = log_path != nullptr ? std::fopen(log_path, "w") : nullptr;
  if (log_path != nullptr && log == nullptr) {
    std::fprintf(stderr, "paced_drive: cannot write %s\n", log_path);
    return 1;
  }
  std::string device, error;
  const int master = korax::OpenDrivePty(bps, &device, &error);
  if (master < 0) {
    std::fprintf(stderr, "paced_drive: %s\n", error.c_str());
    return 1;
  }
  // Sleeps end when asked to, not up to 50 us later, so the bytes' times are the wire's.
  prctl(PR_SET_TIMERSLACK, 1UL);
  // The stop signals are let in only while the loop sleeps, so none is lost between checks.
  sigset_t stops, sleeping;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  sigprocmask(SIG_BLOCK, &stops, &sleeping);
  sigdelset(&sleeping, SIGTERM);
  sigdelset(&sleeping, SIGINT);
  signal(SIGTERM, NoteStop);
  signal(SIGINT, NoteStop);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  std::printf("%s\n", device.c_str());
  std::fflush(stdout);

  korax::sim::SimulatedDrive drive;
  drive.set_bps(bps);
  drive.set_keep_received_lines(false);
  const std::int64_t start = korax::MonotonicNowNs();
  const auto now = [start] { return korax::MonotonicNowNs() - start; };
  std::deque<OnTheWire> wire;
  std::int64_t line_in_free = 0;  // when the last byte taken has arrived
  LineInProgress received, sent;
  std::array<std::uint8_t, 256> out{};

  while (g_stop == 0) {
    std::int64_t t = now();
    termios settings{};
    tcgetattr(master, &settings);  // the other end's rates, as it set them on its side

    // The drive's bytes whose time has come, each as its last bit arrives.
    std::size_t count = 0;
    for (auto at = drive.NextByteTime(); at && *at <= t && count < out.size();
         at = drive.NextByteTime()) {
      out[count] = drive.TakeByte(RateOf(cfgetispeed(&settings)));
      sent.Add(out[count], *at - 10 * kNsPerSecond / drive.bps(), *at, '>', log);
      ++count;
    }
    if (count > 0) korax::WriteAll(master, out.data(), count);

    // The PC's bytes: those whose 10 bit times have passed go to the drive; then, while fewer
    // than kOnTheWire are on their way, the next ones are taken from the queue, each starting
    // when it is taken or when the one before it has arrived.
    const std::int64_t byte_ns = 10 * kNsPerSecond / drive.bps();
    const int send_bps = RateOf(cfgetospeed(&settings));
    bool handed = false;
    while (!wire.empty() && wire.front().arrives_ns <= t) {
      const OnTheWire b = wire.front();
      wire.pop_front();
      drive.Receive(b.byte, b.arrives_ns, send_bps);
      received.Add(b.byte, b.arrives_ns - byte_ns, b.arrives_ns, '<', log);
      handed = true;
    }
    bool no_peer = false;
    if (wire.size() < kOnTheWire) {
      std::array<std::uint8_t, kOnTheWire> in{};
      const ssize_t n = read(master, in.data(), kOnTheWire - wire.size());
      const std::int64_t taken = now();  // written before this, so never early
      for (ssize_t i = 0; i < n; ++i) {
        line_in_free = std::max(line_in_free, taken) + byte_ns;
        wire.push_back({in[static_cast<std::size_t>(i)], line_in_free});
      }
      no_peer = n == 0 || (n < 0 && errno == EIO);  // nobody has the line open
    }
    if (handed) continue;  // the drive may have an answer to send now

    // Sleep until the next byte in either direction is due, and while there is room on the
    // wire until the PC writes.
    std::optional<std::int64_t> wake = drive.NextByteTime();
    if (!wire.empty())
      wake = std::min(wake.value_or(wire.front().arrives_ns), wire.front().arrives_ns);
    // A look at the queue now and then, also while waiting for the PC: a pty's reader has been
    // seen to sleep on with the PC's bytes in the queue.
    const std::int64_t look = now() + (no_peer ? kNoPeerRetryNs : kLookNs);
    wake = std::min(wake.value_or(look), look);
    t = now();
    const timespec timeout = ToTimespec(wake.value_or(0) - t);
    pollfd pfd{master, POLLIN, 0};
    const int watched = wire.size() < kOnTheWire && !no_peer ? 1 : 0;
    if (ppoll(&pfd, watched, wake ? &timeout : nullptr, &sleeping) < 0 && errno != EINTR) break;
  }
  if (log != nullptr) std::fclose(log);
  return 0;
}
