// A job copied into an appended file or device as fast as it takes it, a bounded amount per
// look, given up when it takes nothing for the time limit.
#include "host/print_jobs.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "host/monotonic_clock.hpp"
#include "host/write_all.hpp"
#include "text/outside_text.hpp"

namespace korax {

namespace {

constexpr std::size_t kCopyChunk = 16 * 1024;
// What one look at a device job moves on at most, so the keyboard is polled between looks.
constexpr std::size_t kBytesPerLook = 256 * 1024;

// A file or device, appended to: the spool is copied over as fast as it takes it.
class DeviceJob : public SpooledJob {
 public:
  // Takes over both descriptors: the base class closes `spool`, this class closes `target`.
  DeviceJob(PrintFailures& failures, int spool, int target, std::string path,
            std::int64_t time_limit_ns)
      : SpooledJob(failures, spool),
        target_(target),
        path_(std::move(path)),
        time_limit_ns_(time_limit_ns) {}
  ~DeviceJob() override {
    if (target_ >= 0) close(target_);
  }

  // Each call is one look: it resumes at sent_, copies what the target accepts and returns
  // kPrinting while bytes remain. Once the job is printed or failed, further calls just return
  // that result.
  PrintProgress Finish() override {
    if (state_ != PrintProgress::kPrinting) return state_;
    const std::int64_t now = MonotonicNowNs();
    if (!handed_over_) {
      // From here Write refuses more bytes, so the size measured next stays the job's full length.
      handed_over_ = true;
      const off_t size = lseek(spool_, 0, SEEK_END);
      if (size < 0) return Fail("the print job's temporary file: " + ErrnoText(errno));
      size_ = static_cast<std::size_t>(size);
      last_taken_ns_ = now;
    }
    std::array<std::uint8_t, kCopyChunk> chunk;
    std::size_t moved = 0;
    while (sent_ < size_ && moved < kBytesPerLook) {
      // Reading at an explicit offset means nothing has to be buffered between looks. If 16384
      // bytes are read and the target takes 5000, sent_ grows by 5000 and the next pread starts
      // there, fetching the rest again.
      const ssize_t got = pread(spool_, chunk.data(), std::min(chunk.size(), size_ - sent_),
                                static_cast<off_t>(sent_));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return Fail("the print job's temporary file: " + ErrnoText(errno));
      const ssize_t n = write(target_, chunk.data(), static_cast<std::size_t>(got));
      if (n < 0 && errno == EINTR) continue;
      // A full device is no failure: the job stays in kPrinting and only the time limit below can
      // end it.
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n <= 0) return Fail(path_ + ": " + ErrnoText(n < 0 ? errno : EIO));
      sent_ += static_cast<std::size_t>(n);
      moved += static_cast<std::size_t>(n);
      last_taken_ns_ = now;
    }
    // An empty job gets here without a single write and counts as printed once its target closes.
    if (sent_ == size_) {
      const int fd = target_;
      // Cleared before closing, so the destructor cannot close the same number again after it may
      // have been reused.
      target_ = -1;
      // close can still report a write error that was held back, so the job counts as printed only
      // after it. On EINTR Linux has already released the descriptor, so that is accepted.
      if (close(fd) != 0 && errno != EINTR) return Fail(path_ + ": " + ErrnoText(errno));
      state_ = PrintProgress::kPrinted;
      return state_;
    }
    // Measured from the start of the last look in which the target took something, so a slow
    // device that keeps accepting bytes is not given up.
    if (now - last_taken_ns_ >= time_limit_ns_) {
      return Fail(path_ + ": took nothing for " + Seconds(time_limit_ns_) + " s");
    }
    return state_;
  }

 private:
  int target_;
  std::string path_;
  std::int64_t time_limit_ns_;
  std::size_t size_ = 0;
  std::size_t sent_ = 0;
  std::int64_t last_taken_ns_ = 0;
};

}  // namespace

void PrintFailures::Add(std::string reason) {
  // Paths and the spooler's words: shown on the terminal at the end and kept in the line log.
  reason = TerminalSafe(reason);
  if (note) note(reason);
  ++count_;
  if (kept_.size() < kKept) kept_.push_back(std::move(reason));
}

std::string PrintFailures::ExitReport() const {
  std::string report;
  for (const std::string& reason : kept_) report += "korax: print job failed: " + reason + "\n";
  if (count_ > static_cast<int>(kept_.size())) {
    report += "korax: " + std::to_string(count_ - static_cast<int>(kept_.size())) +
              " more print jobs failed\n";
  }
  return report;
}

std::string ErrnoText(int error) { return std::strerror(error); }

std::string Seconds(std::int64_t ns) {
  // Rounds up, so 1.5 s reads as 2 and a limit below one second does not read as 0.
  return std::to_string((ns + kNsPerSecond - 1) / kNsPerSecond);
}

SpooledJob::~SpooledJob() { close(spool_); }

bool SpooledJob::Write(std::span<const std::uint8_t> bytes) {
  if (state_ != PrintProgress::kPrinting || handed_over_) return false;
  if (!WriteAll(spool_, bytes.data(), bytes.size())) {
    Fail("the print job's temporary file: " + ErrnoText(errno));
  }
  return state_ == PrintProgress::kPrinting;
}

PrintProgress SpooledJob::Fail(std::string why) {
  // Only the first failure is reported; a later call leaves the recorded reason alone and returns
  // kFailed again.
  if (state_ == PrintProgress::kPrinting) failures_.Add(std::move(why));
  state_ = PrintProgress::kFailed;
  return state_;
}

std::unique_ptr<PrinterStream> MakeDeviceJob(PrintFailures& failures, int spool, int target,
                                             std::string path, std::int64_t time_limit_ns) {
  return std::make_unique<DeviceJob>(failures, spool, target, std::move(path), time_limit_ns);
}

}  // namespace korax
