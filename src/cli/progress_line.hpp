// The progress of a long command on the standard error, when that is a terminal: one line
// written over itself ("parameter 23 of 64", "line 120 of 2,000, 6 %, 5:12 left"), cleared at
// the end. Nothing at all when the standard error is a file or a pipe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/command_io.hpp"

namespace korax {

class ProgressLine {
 public:
  explicit ProgressLine(CommandIo& io) : io_(io), shown_(io.ErrIsTerminal()) {}
  ~ProgressLine() { End(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // A new count of `total` things called `what`; `time_left` adds the share done and an
  // estimate of the time left.
  void Begin(std::string_view what, int total, bool time_left);
  // `done` of them are done. Shown at most ten times a second, and always at the last.
  void Show(int done);
  // A text of the caller's own in place of a count (a fleet run's drives done).
  void Say(std::string_view text) {
    if (shown_) Write(std::string(text));
  }
  // Takes the line away.
  void End();

 private:
  void Write(std::string text);

  CommandIo& io_;
  bool shown_;
  std::string what_;
  int total_ = 0;
  bool time_left_ = false;
  std::int64_t start_ns_ = 0;
  std::int64_t last_ns_ = 0;
  std::size_t width_ = 0;  // of the text on the line now
};

// The line's text for `done` of `total` (separated out for its tests).
std::string ProgressText(std::string_view what, int done, int total, bool time_left,
                         std::int64_t elapsed_ns);

}  // namespace korax
