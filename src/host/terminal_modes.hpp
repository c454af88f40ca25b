// The terminal's modes: raw input and the alternate screen through ncurses, what terminfo and
// the locale say the terminal can show, its window size, and the terminal given back as it was
// on every way out, a crash and a stop included.
#pragma once

#include <termios.h>

#include <memory>
#include <string>
#include <vector>

#include "term/cell_painter.hpp"
#include "term/colour_mapping.hpp"
#include "term/terminal_size.hpp"

namespace korax {

// The known terminfo entries that may stand in for a terminal's missing one, closest first:
// terminals of today speak xterm's language and most have 256 colours, but a name that says it
// has fewer colours, or none, is not given more than it has.
std::vector<std::string> TerminfoStandIns(const std::string& term);

class TerminalModes {
 public:
  TerminalModes(int input_fd, int output_fd);
  ~TerminalModes();
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  // Raw mode and the alternate screen for the terminal type `term`, and the crash restore
  // armed. Without a terminfo entry for `term` (a terminal newer than the system's list, or
  // without ncurses-term) the closest known entry stands in (see fallback()). False, with
  // nothing changed, when ncurses can drive none of them.
  bool Start(const std::string& term);
  // The entry that stood in for the terminal's missing one; empty when its own was found.
  const std::string& fallback() const { return fallback_; }
  // In our modes (not yet restored); handed_back() while a stop has the shell's modes on.
  bool active() const { return active_; }
  bool handed_back() const { return handed_back_; }

  // terminfo's colour count as a depth, and whether the locale's characters are UTF-8.
  ColourDepth colour_depth() const;
  bool utf8() const;
  // The erase sequences terminfo gives in the ANSI forms the painter writes, and its bce.
  EraseAbilities erase() const;
  // The window's size now; 80 x 25 cells when the terminal does not say.
  TerminalSize Size() const;
  // Tells ncurses the window changed, so its idea of the screen stays true.
  void Resized(const TerminalSize& size);

  // The shell's modes and the normal screen, for a stop; the caller has reset the colours and
  // shown the cursor.
  void HandBack();
  // Our modes and the alternate screen again, after HandBack or after a stop without a word
  // (SIGSTOP), when the shell has set its own modes meanwhile.
  void TakeBack();
  // The modes as they were, for good, and the crash restore disarmed. Idempotent.
  void Restore();
  // The same from a crash handler: only writes and tcsetattr, no allocation or locks.
  static void CrashRestore();
  // More bytes a crash writes to give the terminal back (the window title); after Start.
  void AddCrashBytes(const std::string& bytes);

 private:
  struct Curses;

  int input_fd_;
  int output_fd_;
  bool active_ = false;
  bool handed_back_ = false;
  std::string fallback_;
  termios saved_termios_{};
  bool have_saved_termios_ = false;
  std::unique_ptr<Curses> curses_;
};

}  // namespace korax
