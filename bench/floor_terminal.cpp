// The least a program can do to show a drive's answers: wait in epoll for the line set to hand
// over whole lines, read a line, write it to the terminal. The peers measurement runs it next
// to korax and the serial terminals, so each run shows how much of an answer's time is the
// kernel's wake-up path, which every program pays.
#include <fcntl.h>
#include <sys/epoll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  // --pause-after-write-us N: sleeps N microseconds after each write, to show how much the way a
  // program sleeps decides an answer's time on a given machine.
  long pause_us = 0;
  if (argc == 4 && std::strcmp(argv[1], "--pause-after-write-us") == 0) {
    pause_us = std::strtol(argv[2], nullptr, 10);
    argv += 2;
    argc -= 2;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor_terminal [--pause-after-write-us N] DEVICE\n");
    return 2;
  }
  const int line = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (line < 0) return 1;
  termios tio{};
  tcgetattr(line, &tio);
  cfmakeraw(&tio);
  tio.c_lflag |= ICANON;
  for (cc_t& c : tio.c_cc) c = _POSIX_VDISABLE;
  tio.c_cc[VEOL] = '\r';
  tcsetattr(line, TCSANOW, &tio);
  const int poller = epoll_create1(EPOLL_CLOEXEC);
  epoll_event watch{};
  watch.events = EPOLLIN;
  epoll_ctl(poller, EPOLL_CTL_ADD, line, &watch);
  std::printf("Connected\r\n");
  std::fflush(stdout);
  for (;;) {
    std::array<epoll_event, 1> ready{};
    if (epoll_wait(poller, ready.data(), 1, -1) < 0) continue;
    std::array<char, 4096> bytes{};
    const ssize_t n = read(line, bytes.data(), bytes.size());
    if (n == 0) return 0;
    if (n > 0 && write(STDOUT_FILENO, bytes.data(), static_cast<std::size_t>(n)) < 0) return 1;
    if (pause_us > 0) {
      const timespec pause{pause_us / 1'000'000, (pause_us % 1'000'000) * 1'000};
      nanosleep(&pause, nullptr);
    }
  }
}
