// LPT1 opened: the file or device checked and opened without blocking, the job's temporary
// files made, and the job of the right kind started; why jobs failed, kept for the end.
#include "host/lp_printer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "host/lp_job.hpp"
#include "host/print_jobs.hpp"

namespace korax {

namespace {

// An unlinked file in the temporary directory, gone with its last descriptor.
int TemporaryFile() {
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') dir = "/tmp";
  int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string path = std::string(dir) + "/korax-print-XXXXXX";
  fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) unlink(path.c_str());
  return fd;
}

// Whether `path` would be made in /dev: a printer there that is missing is unplugged, and a
// plain file in its place would swallow every job as if printed.
bool InDeviceDirectory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string parent =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::array<char, PATH_MAX> resolved{};
  if (realpath(parent.c_str(), resolved.data()) == nullptr) return false;
  const std::string_view dir(resolved.data());
  return dir == "/dev" || dir.starts_with("/dev/");
}

// KORAX_LPT1 opened for appending without blocking: a file, a character device or a pipe.
int OpenDevice(const std::string& path, std::string* why) {
  constexpr int kFlags = O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = open(path.c_str(), kFlags);
  int error = errno;
  if (fd < 0 && error == ENOENT && !InDeviceDirectory(path)) {
    // A new plain file, never made through a dangling link.
    fd = open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), kFlags);
    error = errno;
  }
  if (fd < 0) {
    struct stat st {};
    if (error == ENXIO && stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
      *why = path + ": no program reads this pipe";
    } else {
      *why = path + ": " + ErrnoText(error);
    }
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 ||
      !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    close(fd);
    *why = path + ": not a file, a character device or a pipe";
    return -1;
  }
  return fd;
}

}  // namespace

LpPrinter::LpPrinter(std::string lpt1_path, std::vector<std::string> lp_command,
                     std::int64_t time_limit_ns)
    : lpt1_path_(std::move(lpt1_path)),
      lp_command_(std::move(lp_command)),
      time_limit_ns_(time_limit_ns) {}

std::unique_ptr<PrinterStream> LpPrinter::OpenLpt1() {
  std::string why;
  int target = -1;
  if (!lpt1_path_.empty()) {
    target = OpenDevice(lpt1_path_, &why);
    if (target < 0) {
      failures_.Add(std::move(why));
      return nullptr;
    }
  } else if (lp_command_.empty()) {
    return nullptr;
  }
  const int spool = TemporaryFile();
  const int errors = spool >= 0 && target < 0 ? TemporaryFile() : -1;
  if (spool < 0 || (target < 0 && errors < 0)) {
    failures_.Add("cannot make the print job's temporary file: " + ErrnoText(errno));
    for (const int fd : {spool, errors, target}) {
      if (fd >= 0) close(fd);
    }
    return nullptr;
  }
  if (target >= 0) {
    return MakeDeviceJob(failures_, spool, target, lpt1_path_, time_limit_ns_);
  }
  return MakeLpJob(failures_, spool, errors, lp_command_, time_limit_ns_);
}

}  // namespace korax
