// The terminal's modes: raw input and the alternate screen through ncurses, what terminfo and
// the locale say the terminal can show, its window size, and the terminal given back as it was
// on every way out, a crash and a stop included.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "term/colour_mapping.hpp"
#include "term/terminal_size.hpp"

namespace korax {

class TerminalModes {
 public:
  TerminalModes(int input_fd, int output_fd);
  ~TerminalModes();
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  // Raw mode and the alternate screen for the terminal type `term`, and the crash restore
  // armed; false, with nothing changed, when ncurses cannot drive it.
  bool Start(const std::string& term);
  // In our modes (not yet restored); handed_back() while a stop has the shell's modes on.
  bool active() const { return active_; }
  bool handed_back() const { return handed_back_; }

  // terminfo's colour count as a depth, and whether the locale's characters are UTF-8.
  ColourDepth colour_depth() const;
  bool utf8() const;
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
  termios saved_termios_{};
  bool have_saved_termios_ = false;
  std::unique_ptr<Curses> curses_;
};

}  // namespace korax
