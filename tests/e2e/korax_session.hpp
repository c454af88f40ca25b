// What the end-to-end tests of the tools share: the terminal's function-key sequences, a
// scratch directory, reading a file whole, a drive on a pseudo-terminal line, and korax
// started up to its terminal screen.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "e2e/vterm_harness.hpp"
#include "support/scratch_dir.hpp"

namespace korax::e2e {

// xterm's function keys.
inline constexpr const char* kF1 = "\033OP";
inline constexpr const char* kF2 = "\033OQ";
inline constexpr const char* kF3 = "\033OR";
inline constexpr const char* kF4 = "\033OS";
inline constexpr const char* kF5 = "\033[15~";
inline constexpr const char* kF6 = "\033[17~";
inline constexpr const char* kF7 = "\033[18~";
inline constexpr const char* kF8 = "\033[19~";
inline constexpr const char* kF9 = "\033[20~";

// A fresh directory under the system's temporary directory, removed with everything in it.
struct ScratchDir : testing::ScratchDir {
  explicit ScratchDir(const std::string& tag) : testing::ScratchDir("korax-e2e-" + tag) {}
};

std::string ReadWholeFile(const std::filesystem::path& path);

// The drive's end of a line: a pseudo-terminal master, reachable as `link` from korax. It
// answers "#nn" with "5nn" and remembers every line it got.
class PtyDrive {
 public:
  explicit PtyDrive(std::filesystem::path link) : link_(std::move(link)) {}
  ~PtyDrive() { Close(); }
  PtyDrive(const PtyDrive&) = delete;
  PtyDrive& operator=(const PtyDrive&) = delete;

  // A new pseudo-terminal, with the link moved to it in one step.
  bool Open();
  void Close();
  // Takes what korax sent and answers whole lines (unless `quiet`). Call it while waiting.
  void Serve();
  // Bytes to korax in one write, as a drive's whole answer reaches a pty.
  void Send(const std::string& bytes);
  int Count(const std::string& prefix) const;
  const std::vector<std::string>& lines() const { return lines_; }
  bool quiet = false;

 private:
  std::filesystem::path link_;
  int master_ = -1;
  std::string current_;
  std::vector<std::string> lines_;
};

// Starts korax in `dir` (also drive A:) with symbol graphics and `env` besides, passes the
// title screen and both prompts (`rate_key` answers the bit-rate prompt: "\r" for 1200, "2"
// for 9600) and returns once the terminal screen is up; null (with the test failed) otherwise.
std::unique_ptr<TerminalSession> StartAtTerminalScreen(
    const std::vector<std::string>& args, const std::filesystem::path& dir, const char* rate_key,
    const std::vector<std::pair<std::string, std::string>>& env = {});

// The korax that runs in `dir`, found by its working directory (the first, when --simulate
// forked a drive of its own); and every process running korax there.
std::optional<pid_t> KoraxIn(const std::filesystem::path& dir);
std::vector<pid_t> KoraxesIn(const std::filesystem::path& dir);

// From the title screen to the terminal screen: both prompts answered (`rate_key` as above).
bool PassStartUp(TerminalSession& s, const char* rate_key);

// Text at a screen place, 1-based (column, row); none when `text` is empty.
struct ScreenText {
  int column = 0;
  int row = 0;
  std::string text = {};
};
// One step of a session: keys typed, then what the screen must come to show before the next
// step (`shows` anywhere on it, `until` at its place; neither: the next step follows at once),
// then what it must show at once (`then`).
struct Step {
  std::string keys = {};
  std::string shows = {};
  ScreenText until = {};
  ScreenText then = {};
};
// Runs the steps in order. False, with the test failed and the screen shown, at the first step
// whose screen did not come; a `then` that differs fails the test and goes on.
bool RunSteps(TerminalSession& s, std::span<const Step> steps);

}  // namespace korax::e2e
