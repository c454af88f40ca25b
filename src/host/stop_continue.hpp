// Stop and continue: the terminal handed back to the user's shell before the program stops,
// and taken again, in the program's modes and drawn afresh, when it continues.
#pragma once

namespace korax {

// The side that holds the terminal; the front end registers itself while it does.
class TerminalHandover {
 public:
  virtual ~TerminalHandover() = default;
  // The terminal as it was before the program: the normal screen, the shell's modes, the cursor.
  virtual void HandBack() = 0;
  // The program's modes and its screen again; what the terminal shows now is not taken for the
  // program's picture, so the next frame draws everything.
  virtual void TakeBack() = 0;
};

// Null: nobody holds the terminal.
void SetTerminalHandover(TerminalHandover* handover);

// After SIGTSTP: hands the terminal back, stops as SIGTSTP's default action does (an orphaned
// process group is not stopped), and takes the terminal back once continued.
void StopAndContinue();

// After a SIGCONT that no stop of ours went before (SIGSTOP): the shell has had the terminal in
// its own modes, so it is taken back.
void Continued();

}  // namespace korax
