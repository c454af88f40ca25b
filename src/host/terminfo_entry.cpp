// terminfo asked whether it knows a terminal type. Apart from the rest of the terminal code:
// term.h defines every capability's name as a macro (columns, lines ...).
#include "host/terminfo_entry.hpp"

#include <curses.h>
#include <term.h>

namespace korax {

bool HasTerminfoEntry(const std::string& term, int fd) {
  int error = 0;
  TERMINAL* const before = cur_term;
  if (setupterm(term.c_str(), fd, &error) != OK) return false;
  del_curterm(cur_term);
  set_curterm(before);
  return true;
}

}  // namespace korax
