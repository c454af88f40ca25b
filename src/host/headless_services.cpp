// The standard streams, clocks, sleep and appended files of the fleet commands.
#include "host/headless_services.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "host/monotonic_clock.hpp"
#include "host/signals.hpp"
#include "host/stoppable_io.hpp"

namespace korax {

namespace {

class AppendedDescriptor : public AppendedFile {
 public:
  AppendedDescriptor(int fd, bool was_empty) : fd_(fd), was_empty_(was_empty) {}
  ~AppendedDescriptor() override { close(fd_); }
  AppendedDescriptor(const AppendedDescriptor&) = delete;
  AppendedDescriptor& operator=(const AppendedDescriptor&) = delete;

  bool Append(std::string_view text, std::string* error) override {
    if (WriteUntilStopped(fd_, text)) return true;
    if (PendingSignal() != 0) ThrowIfSignalled();  // a FIFO nobody reads, and a stop
    *error = std::strerror(errno);
    return false;
  }
  bool WasEmpty() const override { return was_empty_; }

 private:
  int fd_;
  bool was_empty_;
};

}  // namespace

void StandardCommandIo::Out(std::string_view text) {
  // A pipe that nobody reads holds the write until a stop signal ends the command from here.
  if (!WriteUntilStopped(STDOUT_FILENO, text) && PendingSignal() != 0) ThrowIfSignalled();
}

void StandardCommandIo::Err(std::string_view text) {
  // Never throws: the line about a stop is written here on the way out, and a stop that
  // comes meanwhile ends the command at its next wait.
  WriteUntilStopped(STDERR_FILENO, text);
}

bool StandardCommandIo::ErrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::int64_t StandardCommandIo::MonotonicNs() { return MonotonicNowNs(); }

std::int64_t StandardCommandIo::WallNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

// `ns` is a point on the MonotonicNs() clock, not a duration. Every wakeup, early or not, goes
// round again to check the signals and work out what is left.
void StandardCommandIo::SleepUntil(std::int64_t ns) {
  for (;;) {
    ThrowIfSignalled();
    const std::int64_t left = ns - MonotonicNowNs();
    if (left <= 0) return;
    pollfd wake{SignalWakeFd(), POLLIN, 0};
    // ppoll wants the nanoseconds below one second: 2.5 s left becomes 2 and 500,000,000.
    const timespec timeout{static_cast<time_t>(left / kNsPerSecond),
                           static_cast<long>(left % kNsPerSecond)};
    // Without a wake descriptor the count is 0, which makes this a plain timed sleep.
    ppoll(&wake, wake.fd >= 0 ? 1 : 0, &timeout, nullptr);
  }
}

std::unique_ptr<AppendedFile> StandardCommandIo::OpenAppend(const std::string& path,
                                                            std::string* error) {
  // A FIFO's open waits for its reader, until a stop signal ends the command from here.
  const int fd =
      OpenUntilStopped(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (PendingSignal() != 0) ThrowIfSignalled();
    *error = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A FIFO or a device takes rows as they come; only a file has a header to look for.
    return std::make_unique<AppendedDescriptor>(fd, true);
  }
  return std::make_unique<AppendedDescriptor>(fd, st.st_size == 0);
}

std::string StandardCommandIo::HostName() {
  std::array<char, 256> name{};
  if (gethostname(name.data(), name.size() - 1) != 0) return {};
  return name.data();
}

}  // namespace korax
