// The least a program can do for korax's two line tools, by korax's own transmitter rule: a
// byte goes to the device when the one before it has started on the line (at most one waits
// behind the one on the line, each takes 10 bit times), with sleeps to the nanosecond. The line
// benches run it on a line of its own at the same time as korax, against the same paced drive.
//
//   floor_exchange DEVICE read       reads parameters #00 to #63: each command, then its answer
//                                    up to the CR, as F7 does
//   floor_exchange DEVICE send FILE  sends a text file as F6 does: CRs dropped, each line feed
//                                    sent as CR, Ctrl-Z the end; answers read while it waits
//
// The device is set to 9600 bps, raw, with whole lines handed over at each CR (as korax's line
// is while it waits for an answer), so an answer costs one wake-up.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr std::int64_t kByteNs = 10'000'000'000LL / 9600;

std::int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Waits for the line to bring something, at most until `until_ns` (none: without a limit), and
// reads what it brought; the bytes read.
std::string ReadLine(int fd, std::int64_t until_ns = -1) {
  const std::int64_t left = until_ns < 0 ? 0 : std::max<std::int64_t>(0, until_ns - NowNs());
  const timespec timeout{static_cast<time_t>(left / 1'000'000'000),
                         static_cast<long>(left % 1'000'000'000)};
  pollfd p{fd, POLLIN, 0};
  std::array<char, 512> bytes{};
  if (ppoll(&p, 1, until_ns < 0 ? nullptr : &timeout, nullptr) <= 0) return {};
  const ssize_t n = read(fd, bytes.data(), bytes.size());
  return n > 0 ? std::string(bytes.data(), static_cast<std::size_t>(n)) : std::string();
}

// The PC's transmitter as korax models it: the holding register frees when the byte before
// starts on the line.
class Transmitter {
 public:
  explicit Transmitter(int fd) : fd_(fd) {}
  // Sends `byte` once the holding register is free, reading the line meanwhile when `watch`.
  void Send(std::uint8_t byte, bool watch) {
    for (std::int64_t now = NowNs(); now < holding_until_; now = NowNs()) {
      if (watch) {
        ReadLine(fd_, holding_until_);
      } else {
        const std::int64_t left = holding_until_ - now;
        const timespec pause{0, static_cast<long>(left)};
        nanosleep(&pause, nullptr);
      }
    }
    const std::int64_t now = NowNs();
    [[maybe_unused]] const ssize_t n = write(fd_, &byte, 1);
    holding_until_ = std::max(now, line_free_);
    line_free_ = holding_until_ + kByteNs;
  }
  std::int64_t line_free() const { return line_free_; }

 private:
  int fd_;
  std::int64_t holding_until_ = 0;
  std::int64_t line_free_ = 0;
};

int Usage() {
  std::fprintf(stderr, "usage: floor_exchange DEVICE read | floor_exchange DEVICE send FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string mode = argv[2];
  if (!(mode == "read" && argc == 3) && !(mode == "send" && argc == 4)) return Usage();
  const int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  termios tio{};
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_lflag |= ICANON;
  for (cc_t& c : tio.c_cc) c = _POSIX_VDISABLE;
  tio.c_cc[VEOL] = '\r';
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  tcsetattr(fd, TCSANOW, &tio);
  prctl(PR_SET_TIMERSLACK, 1UL);
  Transmitter tx(fd);

  if (mode == "read") {
    for (int n = 0; n < 64; ++n) {
      const char command[] = {'#', static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10),
                              '\r'};
      for (const char c : command) tx.Send(static_cast<std::uint8_t>(c), false);
      for (std::string got; got.find('\r') == std::string::npos;) got += ReadLine(fd);
    }
    return 0;
  }
  std::ifstream in(argv[3], std::ios::binary);
  const std::string file(std::istreambuf_iterator<char>(in), {});
  for (const char c : file) {
    if (c == 26) break;
    if (c == '\r') continue;
    tx.Send(static_cast<std::uint8_t>(c == '\n' ? '\r' : c), true);
  }
  // Done once the last byte has left the line.
  while (NowNs() < tx.line_free()) ReadLine(fd, tx.line_free());
  return 0;
}
