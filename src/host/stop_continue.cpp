// Stopping with SIGTSTP's own default action once the terminal is handed back.
#include "host/stop_continue.hpp"

#include <signal.h>
#include <time.h>

namespace korax {

namespace {

TerminalHandover* g_handover = nullptr;

sigset_t Only(int signo) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signo);
  return set;
}

}  // namespace

void SetTerminalHandover(TerminalHandover* handover) { g_handover = handover; }

void StopAndContinue() {
  if (g_handover != nullptr) g_handover->HandBack();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction kept {};
  sigaction(SIGTSTP, &stop, &kept);
  const sigset_t tstp = Only(SIGTSTP);
  raise(SIGTSTP);                            // pending while blocked...
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // ...and the process stops here
  sigprocmask(SIG_BLOCK, &tstp, nullptr);    // continued
  sigaction(SIGTSTP, &kept, nullptr);
  // The SIGCONT that woke us is answered by the take-back below; dropped here, it does not draw
  // the screen a second time.
  const sigset_t cont = Only(SIGCONT);
  const timespec now{};
  while (sigtimedwait(&cont, nullptr, &now) == SIGCONT) {
  }
  if (g_handover != nullptr) g_handover->TakeBack();
}

void Continued() {
  if (g_handover != nullptr) g_handover->TakeBack();
}

}  // namespace korax
