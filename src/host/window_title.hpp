// The terminal window's title as a status beside the 80 x 25 picture, which never changes for
// it: the port and rate in use, and long work as far as it has come ("reading parameter 23 of
// 64"; "sending line 120 of 2,000, 6 %, time left 5:40"). The terminal's own title is kept
// before the first one and given back on every way out. Written only to its byte sink.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/display.hpp"
#include "term/byte_sink.hpp"

namespace korax {

// How a terminal sets its title, and keeps and gives back its own.
struct TitleSequences {
  std::string set_start, set_end;  // around the title's text; set_start empty: no title
  std::string save, restore;       // the terminal's own title kept and put back (may be empty)
  bool usable() const { return !set_start.empty(); }
};

// xterm's window title (OSC 2) and its title stack (CSI 22;0t keeps, CSI 23;0t gives back).
TitleSequences XtermTitleSequences();
// Whether a terminal type is one known to take xterm's own sequences (titles, window
// operations), which terminfo rarely says.
bool XtermLike(const std::string& term);

// For the terminal type `term`: terminfo's status line (tsl and fsl, dsl to clear it at the
// end) when it has one, otherwise xterm's sequences for a terminal known to take them; none for
// the others (the Linux console). Reads terminfo, so ncurses must have the terminal set up.
TitleSequences TitleSequencesFor(const std::string& term);

// The title's text, in plain ASCII: "KORAX: COM1 /dev/ttyUSB0, 9600 bps", or long work as far
// as it came, `elapsed_ns` after it began: the item at work of the total, the part done and,
// once a second has passed, the time left at the pace so far.
std::string TitleText(const std::string& port_name, int bps, const Progress& progress,
                      std::int64_t elapsed_ns);

class WindowTitle {
 public:
  // Titles follow each other at most this often; a change meanwhile waits its turn.
  static constexpr std::int64_t kIntervalNs = 250'000'000;

  // `port_names`: what COM1 and COM2 are called in the title (their devices).
  WindowTitle(ByteSink& out, TitleSequences sequences, std::array<std::string, 2> port_names)
      : out_(out), sequences_(std::move(sequences)), port_names_(std::move(port_names)) {}

  // Keeps the terminal's own title and shows ours; again after a stop (after one without a
  // word, when ours was never given back, only shows it anew).
  void Enter(std::int64_t now_ns);
  // Gives the terminal its own title back (the end, a stop). Harmless when not entered.
  void Leave();

  void ShowLine(int port, int bps, std::int64_t now_ns);
  void ShowProgress(const Progress& progress, std::int64_t now_ns);
  // Writes a title that waited, once its turn has come.
  void Flush(std::int64_t now_ns);
  // When a waiting title's turn comes; nothing when none waits.
  std::optional<std::int64_t> next_deadline_ns() const;

 private:
  void Compose(std::int64_t now_ns);  // wanted_ from the line and the progress
  void Update(std::int64_t now_ns);
  void Write(std::int64_t now_ns);

  ByteSink& out_;
  TitleSequences sequences_;
  std::array<std::string, 2> port_names_;
  bool entered_ = false;

  int port_ = -1;  // none set up yet
  int bps_ = 0;
  Progress progress_;
  std::int64_t work_start_ns_ = 0;

  std::string wanted_;  // the title as it should be
  std::string shown_;   // the title last written
  std::optional<std::int64_t> last_write_ns_;
  bool waiting_ = false;
};

}  // namespace korax
