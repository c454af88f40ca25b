// telk-sim's wiring: the simulated TELK drive (sim/) on a new pseudo-terminal (host/). Prints
// the device to open on its first line, then serves it until SIGTERM, SIGINT or SIGHUP.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "app/option_table.hpp"
#include "app/telk_sim_options.hpp"
#include "host/out_of_memory.hpp"
#include "host/pty_drive.hpp"
#include "sim/sim_options.hpp"
#include "text/outside_text.hpp"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "telk-sim: %s\n", korax::TerminalSafe(message).c_str());
  return 1;
}

// Makes `path` a link to `target`. An old link there (from a run that was killed) is replaced;
// anything else is left alone.
bool MakeLink(const std::string& target, const std::string& path, std::string* error) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      *error = path + " exists and is not a symbolic link; not replacing it";
      return false;
    }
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
  const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size() - 1);
  if (n > 0 && std::string_view(buffer.data(), static_cast<std::size_t>(n)) == target) {
    unlink(path.c_str());
  }
}

int Run(int argc, char** argv) {
  using namespace korax;
  const std::span<const char* const> args(const_cast<const char* const*>(argv) + 1,
                                          argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
  const sim::TelkSimCommand command = sim::ParseTelkSimOptions(args);
  switch (command.action) {
    case sim::SimAction::kHelp:
      std::fputs(sim::TelkSimHelpText().c_str(), stdout);
      return 0;
    case sim::SimAction::kVersion:
      std::fputs(sim::TelkSimVersionText().c_str(), stdout);
      return 0;
    case sim::SimAction::kError:
      std::fputs(UsageErrorText("telk-sim", command.error).c_str(), stderr);
      return 2;
    case sim::SimAction::kRun:
      break;
  }
  sim::DriveLog log;
  std::string error;
  const std::unique_ptr<LinePeer> drive = sim::SetUpLine(command.drive, log, &error);
  if (!drive) return Fail(error);

  // Held off until the loop sleeps, so a stop never leaves the link behind.
  sigset_t stops;
  sigemptyset(&stops);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stops, s);
  sigprocmask(SIG_BLOCK, &stops, nullptr);

  std::string device;
  const int master = OpenDrivePty(command.drive.bps, &device, &error);
  if (master < 0) return Fail(error);
  if (!command.link.empty() && !MakeLink(device, command.link, &error)) return Fail(error);
  std::printf("%s\n", device.c_str());
  std::fflush(stdout);

  RunDriveOnPty(master, *drive);
  if (!command.link.empty()) RemoveLink(device, command.link);
  close(master);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  korax::EndCleanlyWhenMemoryRunsOut("telk-sim");
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    korax::TellOutOfMemory("telk-sim");
    return korax::kOutOfMemoryStatus;
  }
}
