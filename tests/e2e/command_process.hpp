// The real korax run as a command in a directory, as a script or cron runs it: its standard
// input empty, its output kept in files there (or given to a descriptor the test holds), its
// exit status; and telk-sim for it to talk to.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/korax_session.hpp"

namespace korax::e2e {

struct Ran {
  int status = -1;  // the exit status, or 128 + the signal
  std::string out, err;
};

// How a command is started besides its arguments.
struct CommandSetup {
  std::string tag = "run";  // names the files its output goes to
  int out_fd = -1;          // its standard output; -1: the file TAG.out in the directory
  std::vector<std::pair<std::string, std::string>> env;  // set in its environment
  // Runs in the child just before korax starts (another user, a limit, a session of its own);
  // only async-signal-safe calls.
  std::function<void()> before_exec;
};

// korax started in `dir`; killed at the end of the test unless waited for.
class Command {
 public:
  Command(const std::filesystem::path& dir, std::vector<std::string> args,
          const std::string& tag = "run");
  Command(const std::filesystem::path& dir, std::vector<std::string> args,
          const CommandSetup& setup);
  ~Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  pid_t pid() const { return pid_; }
  // Waits for the end (at most `limit_ms`); the status (-1 when it did not end) and what was
  // written.
  Ran Wait(int limit_ms = 30'000);

 private:
  std::filesystem::path out_, err_;
  pid_t pid_ = -1;
};

Ran Korax(const std::filesystem::path& dir, const std::vector<std::string>& args);

// telk-sim at 9600 bps on a pseudo-terminal of its own (`args` besides).
std::unique_ptr<SimulatedDriveProcess> Drive(std::vector<std::string> args = {});
// The options that put a command on the drive at 9600 bps.
std::vector<std::string> On(const SimulatedDriveProcess& drive, std::vector<std::string> args);

// The lines of a text, each without its line feed.
std::vector<std::string> Lines(const std::string& text);

}  // namespace korax::e2e
