// telk-sim: the simulated TELK drive on a new pseudo-terminal. Prints the device to open on
// its first line, then serves it until SIGTERM, SIGINT or SIGHUP.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "host/pty_drive.hpp"

namespace {

// Turns the arguments into drive options, tries out the files they name, then opens a
// pseudo-terminal, prints its path and hands it to the loop that plays the drive. Checks come
// first, so a bad option, values file or log ends the run before a device or link exists. The exit
// status is 2 for a usage error, 1 for a failed set-up step and otherwise what the loop returns.
constexpr const char* kVersion = "telk-sim 1.95.0";

constexpr const char* kUsage =
    "Usage: telk-sim [OPTION]...\n"
    "Runs a simulated TELK drive on a new pseudo-terminal and prints the device to open\n"
    "(for example with korax --com1 DEVICE) as its first line.\n"
    "\n"
    "  --values FILE  the drive's values: lines #nn=value, #DTPT=nn and *DTPT=value\n"
    "                 (a parameter or data-table file will do); built-in values otherwise\n"
    "  --bps RATE     the drive's bit rate at start: 1200 (default), 4800 or 9600\n"
    "  --fault FAULT  slow, nocr, noise or silent\n"
    "  --log FILE     write every line received and sent to FILE, with its time\n"
    "  --link PATH    also make PATH a symbolic link to the device (removed at exit)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n";

int BadUsage(const std::string& message) {
  std::fprintf(stderr, "telk-sim: %s\nTry 'telk-sim --help'.\n", message.c_str());
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "telk-sim: %s\n", message.c_str());
  return 1;
}

// Makes `path` a link to `target`. An old link there (from a run that was killed) is replaced;
// anything else is left alone.
bool MakeLink(const std::string& target, const std::string& path, std::string* error) {
  struct stat st {};
  // lstat looks at the link itself, so one whose device is gone is still found; stat would report
  // nothing there, and symlink would then fail because the name is taken.
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      *error = path + " exists and is not a symbolic link; not replacing it";
      return false;
    }
    // The result can go unchecked: if the old link stays, symlink fails and its error is reported.
    unlink(path.c_str());
  }
  if (symlink(target.c_str(), path.c_str()) != 0) {
    *error = "cannot make the link " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Removes the link only if it still points at our device.
void RemoveLink(const std::string& target, const std::string& path) {
  std::array<char, 4096> buffer{};
  // readlink adds no terminating zero, so the length comes from n. It is -1 when the path is
  // missing or no link, and then nothing is removed.
  const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size() - 1);
  if (n > 0 && std::string_view(buffer.data(), static_cast<std::size_t>(n)) == target) {
    unlink(path.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  korax::SimOptions options;
  std::string link;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Moves i on to the value, so the loop skips it: with "--bps 4800" at 1 and 2, the next pass
    // starts at 3. The value may look like an option: "--log --help" logs to a file named --help.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string text;
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::puts(kVersion);
      return 0;
    } else if (arg == "--values" || arg == "--log" || arg == "--link" || arg == "--fault" ||
               arg == "--bps") {
      if (!value(&text)) return BadUsage(std::string(arg) + " needs a value");
      if (arg == "--values") options.values_file = text;
      if (arg == "--log") options.log_file = text;
      if (arg == "--link") link = text;
      if (arg == "--fault") options.fault = text;
      if (arg == "--bps") {
        // Exact text is compared, so "01200" is refused and std::stoi below cannot throw.
        if (text != "1200" && text != "4800" && text != "9600") {
          return BadUsage("unknown bit rate '" + text + "' (1200, 4800 or 9600)");
        }
        options.bps = std::stoi(text);
      }
    } else {
      return BadUsage("unknown option '" + std::string(arg) + "'");
    }
  }
  std::string error;
  if (!korax::CheckSimOptions(options, &error)) return BadUsage(error);
  // Loaded only to find an unusable file early; the loop gets the options, not these values.
  korax::sim::DriveValues values;
  if (!korax::LoadSimValues(options, &values, &error)) return Fail(error);
  if (!options.log_file.empty()) {
    // Tries that the log can be written, creating it if needed; without O_TRUNC, existing text
    // survives this step.
    const int fd = open(options.log_file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return Fail("cannot write the log " + options.log_file + ": " + strerror(errno));
    close(fd);
  }

  // Held off until the loop sleeps, so a stop never leaves the link behind.
  sigset_t stops;
  sigemptyset(&stops);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stops, s);
  sigprocmask(SIG_BLOCK, &stops, nullptr);

  std::string device;
  const int master = korax::OpenDrivePty(options.bps, &device, &error);
  if (master < 0) return Fail(error);
  if (!link.empty() && !MakeLink(device, link, &error)) return Fail(error);
  std::printf("%s\n", device.c_str());
  // Stdout into a pipe is fully buffered; unflushed, a waiting script would not see the device
  // while the drive runs.
  std::fflush(stdout);

  const int status = korax::RunDriveOnPty(master, options);
  // Done before the close, while the device name is still ours; afterwards a new pseudo-terminal
  // could get the same name.
  if (!link.empty()) RemoveLink(device, link);
  close(master);
  return status;
}
