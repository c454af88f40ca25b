// Signals: the ending and the stop signals are blocked and read from a signalfd, which is also
// what a sleeping wait watches; crashes keep an asynchronous handler that restores the terminal.
#include "host/signals.hpp"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include "host/monotonic_clock.hpp"
#include "host/stop_continue.hpp"
#include "platform/program_exit.hpp"

namespace korax {

namespace {

int g_pending_signal = 0;
int g_signal_fd = -1;
std::int64_t g_hold_until_ns = 0;  // an ending signal waits until then (a line going out)
std::atomic<void (*)()> g_restore_hook{nullptr};
std::atomic<bool> g_restored{false};
std::atomic<pid_t> g_crash_kill_group{0};
// Set by the signalfd's reader, or by OnWindowChange when there is no signalfd.
std::atomic<bool> g_window_changed{false};

// Room to run the crash handler when the crash was a stack overflow.
alignas(16) std::array<char, 64 * 1024> g_alt_stack;

constexpr std::array<int, 5> kCrashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// SIGINT only comes from outside: in raw mode Ctrl-C is a key byte (Ctrl-Break), and so Ctrl-Z
// is a key, not a stop; SIGTSTP comes from kill.
constexpr std::array<int, 3> kEndSignals{SIGTERM, SIGHUP, SIGINT};
constexpr std::array<int, 6> kReadSignals{SIGTERM, SIGHUP, SIGINT, SIGTSTP, SIGCONT, SIGWINCH};

// Never runs while the signals are blocked; it is there so that no library (ncurses) installs
// handlers of its own for them.
void OnBlockedSignal(int) {}

void OnWindowChange(int) { g_window_changed.store(true); }

void OnCrashSignal(int signo) {
  RestoreBeforeCrash();
  // SA_RESETHAND put the default action back; SA_NODEFER lets it take effect now.
  raise(signo);
}

sigset_t ReadSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : kReadSignals) sigaddset(&set, signo);
  return set;
}

bool IsEndSignal(int signo) {
  for (int end : kEndSignals) {
    if (end == signo) return true;
  }
  return false;
}

bool EndingHeld() { return g_hold_until_ns != 0 && MonotonicNowNs() < g_hold_until_ns; }

}  // namespace

void InstallSignalHandlers() {
  // Blocked before anything else starts: threads made later (a library's workers) inherit the
  // mask, so these signals only ever reach the signalfd. Without one they keep their default
  // actions rather than be blocked for good.
  const sigset_t read_set = ReadSignals();
  if (g_signal_fd < 0) g_signal_fd = signalfd(-1, &read_set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (g_signal_fd >= 0) {
    sigprocmask(SIG_BLOCK, &read_set, nullptr);
    struct sigaction placeholder {};
    placeholder.sa_handler = OnBlockedSignal;
    sigemptyset(&placeholder.sa_mask);
    for (int signo : kReadSignals) sigaction(signo, &placeholder, nullptr);
  } else {
    struct sigaction window {};
    window.sa_handler = OnWindowChange;
    window.sa_flags = SA_RESTART;
    sigemptyset(&window.sa_mask);
    sigaction(SIGWINCH, &window, nullptr);
  }

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);

  stack_t alt{};
  alt.ss_sp = g_alt_stack.data();
  alt.ss_size = g_alt_stack.size();
  sigaltstack(&alt, nullptr);
  struct sigaction crash {};
  crash.sa_handler = OnCrashSignal;
  crash.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&crash.sa_mask);
  for (int signo : kCrashSignals) sigaction(signo, &crash, nullptr);
}

int SignalWakeFd() { return g_signal_fd; }

int PendingSignal() { return g_pending_signal; }

bool ThrowIfSignalled() {
  bool redraw = false;
  if (g_pending_signal == 0 && g_signal_fd >= 0) {
    bool stop = false;
    bool continued = false;
    std::array<signalfd_siginfo, 8> got{};
    for (;;) {
      const ssize_t n = read(g_signal_fd, got.data(), sizeof got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (std::size_t i = 0; i < static_cast<std::size_t>(n) / sizeof got[0]; ++i) {
        const int signo = static_cast<int>(got[i].ssi_signo);
        if (IsEndSignal(signo)) g_pending_signal = signo;
        stop = stop || signo == SIGTSTP;
        continued = continued || signo == SIGCONT;
        if (signo == SIGWINCH) {
          g_window_changed.store(true);
          redraw = true;
        }
      }
    }
    // An ending signal wins: the terminal is given back on the way out anyway.
    if (g_pending_signal == 0) {
      if (stop) {
        StopAndContinue();
      } else if (continued) {
        Continued();
      }
      redraw = redraw || stop || continued;
    }
  }
  if (g_pending_signal != 0 && !EndingHeld()) throw ProgramExit{128 + g_pending_signal};
  return redraw;
}

void ThrowIfSignalledInBusyLoop() {
  constexpr std::int64_t kLookEveryNs = 10'000'000;  // far below what a user notices
  static std::int64_t last_look_ns = 0;              // the program's one loop is its only caller
  if (g_pending_signal == 0) {
    const std::int64_t now = MonotonicNowNs();
    if (now - last_look_ns < kLookEveryNs) return;
    last_look_ns = now;
  }
  ThrowIfSignalled();
}

void HoldEndingSignals(std::int64_t until_ns) { g_hold_until_ns = until_ns; }

std::optional<std::int64_t> HeldSignalDueNs() {
  if (g_pending_signal == 0 || g_hold_until_ns == 0) return std::nullopt;
  return g_hold_until_ns;
}

bool TakeWindowChange() { return g_window_changed.exchange(false); }

void SetTerminalRestoreHook(void (*hook)()) { g_restore_hook.store(hook); }

void RestoreBeforeCrash() {
  if (const pid_t group = g_crash_kill_group.load(); group > 0) kill(-group, SIGKILL);
  if (!g_restored.exchange(true)) {
    if (void (*hook)() = g_restore_hook.load(); hook != nullptr) hook();
  }
}

void SetCrashKillGroup(pid_t group) { g_crash_kill_group.store(group); }

void ClearPendingSignalForTest() {
  std::array<signalfd_siginfo, 8> sink{};
  if (g_signal_fd >= 0) {
    while (read(g_signal_fd, sink.data(), sizeof sink) > 0) {
    }
  }
  g_pending_signal = 0;
  g_hold_until_ns = 0;
  g_window_changed.store(false);
}

}  // namespace korax
