// Running lp for a job: started when the job is finished, waited for without blocking, and
// stopped with whatever it started when it overruns or the job is dropped.
#include "host/lp_job.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "host/child_process.hpp"
#include "host/monotonic_clock.hpp"

namespace korax {

namespace {

// The spooler: lp reads the spool file as its standard input; its complaints go into a second
// temporary file. The job succeeded when lp exits with status 0 in time.
class LpJob : public SpooledJob {
 public:
  LpJob(PrintFailures& failures, int spool, int errors, std::vector<std::string> command,
        std::int64_t time_limit_ns)
      : SpooledJob(failures, spool),
        errors_(errors),
        command_(std::move(command)),
        time_limit_ns_(time_limit_ns) {}
  ~LpJob() override {
    Stop();
    close(errors_);
  }

  PrintProgress Finish() override {
    if (state_ != PrintProgress::kPrinting) return state_;
    const std::int64_t now = MonotonicNowNs();
    if (!handed_over_) {
      handed_over_ = true;
      if (const int error = Start(); error != 0) {
        return Fail("cannot run " + command_.front() + ": " + ErrnoText(error));
      }
      started_ns_ = now;
    }
    int status = 0;
    pid_t r;
    do {
      r = waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid_) {
      Forget();
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        state_ = PrintProgress::kPrinted;
        return state_;
      }
      std::string why = Complaint();
      if (why.empty()) {
        why = command_.front() + (WIFEXITED(status)
                                      ? " ended with status " + std::to_string(WEXITSTATUS(status))
                                      : " was ended by signal " + std::to_string(WTERMSIG(status)));
      }
      return Fail(std::move(why));
    }
    if (r < 0) {
      Forget();
      return Fail(command_.front() + ": " + ErrnoText(errno));
    }
    if (now - started_ns_ >= time_limit_ns_) {
      Stop();
      std::string why =
          command_.front() + " did not finish within " + Seconds(time_limit_ns_) + " s";
      if (const std::string said = Complaint(); !said.empty()) why += ": " + said;
      return Fail(std::move(why));
    }
    return state_;
  }

 private:
  // 0, or why lp could not be started.
  int Start() {
    if (lseek(spool_, 0, SEEK_SET) < 0) return errno;
    // lp's "request id is ..." must not land on the screen; its complaints are kept.
    ChildStart start;
    start.argv = command_;
    start.input = spool_;
    start.errors = errors_;
    pid_t pid = -1;
    if (const int error = StartChild(start, pid); error != 0) return error;
    pid_ = pid;
    return 0;
  }

  void Forget() {
    pid_ = -1;
    ForgetChild();
  }

  // Ends lp and whatever it started.
  void Stop() {
    if (pid_ <= 0) return;
    StopChild(pid_);
    pid_ = -1;
  }

  std::string Complaint() const {
    std::array<char, 2 * kReasonBytes> said{};
    const ssize_t n = pread(errors_, said.data(), said.size(), 0);
    if (n <= 0) return {};
    return OneLine(std::string_view(said.data(), static_cast<std::size_t>(n)));
  }

  int errors_;
  std::vector<std::string> command_;
  std::int64_t time_limit_ns_;
  pid_t pid_ = -1;
  std::int64_t started_ns_ = 0;
};

}  // namespace

std::unique_ptr<PrinterStream> MakeLpJob(PrintFailures& failures, int spool, int errors,
                                         std::vector<std::string> command,
                                         std::int64_t time_limit_ns) {
  return std::make_unique<LpJob>(failures, spool, errors, std::move(command), time_limit_ns);
}

}  // namespace korax
