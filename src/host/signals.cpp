// Signal handlers: a noted flag and a self-pipe for the terminating signals, a restore hook for
// crashes.
#include "host/signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

#include "hot_path.hpp"
#include "korax.hpp"

namespace korax {

namespace {

volatile sig_atomic_t g_pending_signal = 0;
std::array<int, 2> g_wake_pipe{-1, -1};
std::atomic<void (*)()> g_restore_hook{nullptr};
std::atomic<bool> g_restored{false};
std::atomic<pid_t> g_crash_kill_group{0};

// Room to run the crash handler when the crash was a stack overflow.
alignas(16) std::array<char, 64 * 1024> g_alt_stack;

constexpr std::array<int, 5> kCrashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// SIGINT only comes from outside: in raw mode Ctrl-C is a key byte (Ctrl-Break).
constexpr std::array<int, 3> kEndSignals{SIGTERM, SIGHUP, SIGINT};

void OnEndSignal(int signo) {
  const int saved_errno = errno;
  g_pending_signal = signo;
  if (g_wake_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_wake_pipe[1], &byte, 1);
  }
  errno = saved_errno;
}

void OnCrashSignal(int signo) {
  if (const pid_t group = g_crash_kill_group.load(); group > 0) kill(-group, SIGKILL);
  if (!g_restored.exchange(true)) {
    if (void (*hook)() = g_restore_hook.load(); hook != nullptr) hook();
  }
  // SA_RESETHAND put the default action back; SA_NODEFER lets it take effect now.
  raise(signo);
}

}  // namespace

void InstallSignalHandlers() {
  if (g_wake_pipe[0] < 0) {
    std::array<int, 2> fds{-1, -1};
    if (pipe2(fds.data(), O_NONBLOCK | O_CLOEXEC) == 0) g_wake_pipe = fds;
  }

  struct sigaction end_action {};
  end_action.sa_handler = OnEndSignal;
  sigemptyset(&end_action.sa_mask);
  for (int signo : kEndSignals) sigaction(signo, &end_action, nullptr);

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

KORAX_HOT int SignalWakeFd() { return g_wake_pipe[0]; }

int PendingSignal() { return g_pending_signal; }

KORAX_HOT void ThrowIfSignalled() {
  const int signo = g_pending_signal;
  if (signo != 0) throw ProgramExit{128 + signo};
}

void SetTerminalRestoreHook(void (*hook)()) { g_restore_hook.store(hook); }

void SetCrashKillGroup(pid_t group) { g_crash_kill_group.store(group); }

void ClearPendingSignalForTest() {
  g_pending_signal = 0;
  if (g_wake_pipe[0] >= 0) {
    std::array<char, 64> sink{};
    while (read(g_wake_pipe[0], sink.data(), sink.size()) > 0) {
    }
  }
}

}  // namespace korax
