// What the fleet commands need of the platform besides the program's own services: the
// standard output and error, the clocks, a sleep to the nanosecond, files to append rows to,
// other programs (git), the processes a fleet run reads its drives in, and the machine's name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/drive_jobs.hpp"
#include "platform/program_runner.hpp"

namespace korax {

// A file that text is appended to, each piece reaching the file as it is given.
class AppendedFile {
 public:
  virtual ~AppendedFile() = default;
  // False, with the reason in `error`, when not all of the text was written.
  virtual bool Append(std::string_view text, std::string* error) = 0;
  // Whether the file was empty when it was opened (a header row is then due).
  virtual bool WasEmpty() const = 0;
};

class CommandIo {
 public:
  virtual ~CommandIo() = default;
  // All of the text, in order. A reader that went away (a closed pipe) is not an error here.
  virtual void Out(std::string_view text) = 0;
  virtual void Err(std::string_view text) = 0;
  // Whether the standard error is a terminal: progress is shown there, and nowhere else.
  virtual bool ErrIsTerminal() = 0;
  // A monotonic clock and the wall clock (nanoseconds since 1970, UTC).
  virtual std::int64_t MonotonicNs() = 0;
  virtual std::int64_t WallNs() = 0;
  // Sleeps until the monotonic clock reaches `ns`; an ending signal ends the program from here
  // as from every wait.
  virtual void SleepUntil(std::int64_t ns) = 0;
  // Opens a file for appending, made when missing; null, with the reason in `error`, when it
  // cannot be.
  virtual std::unique_ptr<AppendedFile> OpenAppend(const std::string& path, std::string* error) = 0;
  // Other programs, each run to its end (git).
  virtual ProgramRunner& Programs() = 0;
  // The processes a fleet run reads its drives in.
  virtual DriveJobs& Jobs() = 0;
  // This machine's name, as the records' history names the service PC; empty when unknown.
  virtual std::string HostName() = 0;
};

}  // namespace korax
