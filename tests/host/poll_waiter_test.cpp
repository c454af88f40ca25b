// The sleeping wait: what wakes it, its deadlines, and the terminating signals that end it.
#include "host/poll_waiter.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <string>
#include <thread>

#include "host/signals.hpp"
#include "korax.hpp"
#include "support/scratch_dir.hpp"

namespace korax {
namespace {

using namespace std::chrono_literals;

struct PtyLine {
  PtyLine() {
    int slave = -1;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    name = ttyname(slave);
    close(slave);
  }
  ~PtyLine() { close(master); }
  int master = -1;
  std::string name;
};

struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    close(fds[0]);
    close(fds[1]);
  }
  int fds[2];
};

// The terminal side as the waiter sees it: a descriptor of keys and a deadline of its own.
struct FakeTerminal : TerminalWake {
  int fd = -1;
  std::optional<std::int64_t> deadline;
  int input_fd() const override { return fd; }
  std::optional<std::int64_t> next_deadline_ns() const override { return deadline; }
  void NoteInputPolled(short) override {}
};

// About two seconds of PC ticks: a limit that a wait ended by a byte never reaches.
constexpr std::uint32_t kTicksTillLongWait = 37;

double MsSince(std::int64_t start) { return static_cast<double>(MonotonicNowNs() - start) / 1e6; }

TEST(PollWaiter, TimeoutIsExactToTheNanosecondAndAbsentWithoutADeadline) {
  struct Case {
    std::optional<std::int64_t> deadline;
    std::optional<std::int64_t> left_ns;
  };
  const std::int64_t now = 5'000'000'000;
  const std::int64_t kByteAt9600 = 1'041'667;
  for (const Case& c :
       {Case{std::nullopt, std::nullopt}, Case{now - 1, 0}, Case{now, 0}, Case{now + 1, 1},
        Case{now + kByteAt9600, kByteAt9600}, Case{now + 1'999'999'999, 1'999'999'999},
        Case{now + 3'600'000'000'000, 3'600'000'000'000}}) {
    const std::optional<timespec> t = PollWaiter::TimeLeft(c.deadline, now);
    ASSERT_EQ(t.has_value(), c.left_ns.has_value());
    if (!t) continue;
    EXPECT_LT(t->tv_nsec, kNsPerSecond);
    EXPECT_EQ(t->tv_sec * kNsPerSecond + t->tv_nsec, *c.left_ns);
  }
}

// Both ways of sleeping: epoll_pwait2, and ppoll on the set where the kernel lacks it.
class PollWaiterSleeps : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(EitherSleep, PollWaiterSleeps, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Pwait2" : "PpollOnTheSet"; });

TEST_P(PollWaiterSleeps, WakesForAByteOnTheLineAKeyAndTheWakeTick) {
  InstallSignalHandlers();
  PtyLine line;
  Pipe keys;
  MonotonicClock clock;
  TermiosSerialPort port({line.name, ""});
  port.PortInit(0, k9600Bps);
  FakeTerminal terminal;
  terminal.fd = keys.fds[0];
  PollWaiter waiter(clock, port, &terminal);
  if (!GetParam()) waiter.WithoutPwait2ForTest();

  // A byte from the drive: the wait ends and the port shows it at once.
  std::thread drive([&] {
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(write(line.master, "7", 1), 1);
  });
  std::int64_t start = MonotonicNowNs();
  waiter.Wait(std::nullopt);
  drive.join();
  EXPECT_LT(MsSince(start), 2000);
  EXPECT_NE(port.PortStatus(0) & kDataReady, 0);
  EXPECT_EQ(port.PortReceive(0), '7');

  // A key on the terminal.
  std::thread typist([&] {
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(write(keys.fds[1], "x", 1), 1);
  });
  start = MonotonicNowNs();
  waiter.Wait(std::nullopt);
  typist.join();
  EXPECT_LT(MsSince(start), 2000);
  char key = 0;
  ASSERT_EQ(read(keys.fds[0], &key, 1), 1);

  // A time limit: not before its tick, and not long after.
  const std::uint32_t wake = clock.ElapsedTicks() + 3;
  start = MonotonicNowNs();
  waiter.Wait(TickStartNs(wake));
  EXPECT_GE(clock.ElapsedTicks(), wake);
  EXPECT_LT(MsSince(start), 1000);

  // A deadline less than a millisecond away: the sleep does not end before it.
  for (const std::int64_t ahead : {1, 300'000, 999'999}) {
    terminal.deadline = MonotonicNowNs() + ahead;
    waiter.Wait(std::nullopt);
    EXPECT_GE(MonotonicNowNs(), *terminal.deadline) << ahead;
  }
}

TEST(PollWaiter, WakesForTheTransmitterAndTheTerminalDeadline) {
  InstallSignalHandlers();
  PtyLine line;
  MonotonicClock clock;
  TermiosSerialPort port({line.name, ""});
  port.PortInit(0, k1200Bps);
  FakeTerminal terminal;
  PollWaiter waiter(clock, port, &terminal);

  // Two bytes: the second waits in the holding register, and the wait ends when it moves on.
  port.PortSend(0, 'A');
  port.PortSend(0, 'B');
  ASSERT_EQ(port.PortStatus(0) & kHoldingEmpty, 0);
  std::int64_t start = MonotonicNowNs();
  while ((port.PortStatus(0) & kShiftEmpty) == 0 && MsSince(start) < 1000) {
    waiter.Wait(std::nullopt);
  }
  EXPECT_NE(port.PortStatus(0) & kShiftEmpty, 0);
  EXPECT_LT(MsSince(start), 1000);

  terminal.deadline = MonotonicNowNs() + 30'000'000;
  start = MonotonicNowNs();
  waiter.Wait(std::nullopt);
  EXPECT_GE(MsSince(start), 29);
  EXPECT_LT(MsSince(start), 1000);
}

// The waiter keeps its set of descriptors between waits: a device that vanishes and comes back,
// perhaps under the number it had, is watched again.
TEST(PollWaiter, WakesForAByteFromADeviceThatCameBack) {
  InstallSignalHandlers();
  const testing::ScratchDir dir("korax-waiter");
  const std::string link = (dir.path() / "ttyUSB0").string();
  auto first = std::make_unique<PtyLine>();
  ASSERT_EQ(symlink(first->name.c_str(), link.c_str()), 0);
  MonotonicClock clock;
  TermiosSerialPort port({link, ""});
  port.PortInit(0, k9600Bps);
  PollWaiter waiter(clock, port);
  waiter.Wait(TickStartNs(clock.ElapsedTicks() + 1));  // the device joins the watched set

  first.reset();  // pulled
  std::int64_t start = MonotonicNowNs();
  while (port.Problem(0) == nullptr && MsSince(start) < 2000)
    waiter.Wait(TickStartNs(clock.ElapsedTicks() + 1));
  ASSERT_NE(port.Problem(0), nullptr);
  PtyLine second;  // plugged in again
  unlink(link.c_str());
  ASSERT_EQ(symlink(second.name.c_str(), link.c_str()), 0);
  start = MonotonicNowNs();
  while (port.Problem(0) != nullptr && MsSince(start) < 3000) waiter.Wait(std::nullopt);
  ASSERT_EQ(port.Problem(0), nullptr) << "the retry time ends a wait";

  std::thread drive([&] {
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(write(second.master, "7", 1), 1);
  });
  start = MonotonicNowNs();
  waiter.Wait(TickStartNs(clock.ElapsedTicks() + kTicksTillLongWait));
  drive.join();
  EXPECT_LT(MsSince(start), 900) << "the byte ended the wait, not its time limit";
  EXPECT_NE(port.PortStatus(0) & kDataReady, 0);
  EXPECT_EQ(port.PortReceive(0), '7');
}

// A line at 9600 bps on a pseudo-terminal and its waiter, the signals read as the program
// reads them.
struct SignalledLine {
  SignalledLine() { port.PortInit(0, k9600Bps); }
  bool installed = (InstallSignalHandlers(), true);
  PtyLine line;
  MonotonicClock clock;
  TermiosSerialPort port{{line.name, ""}};
  PollWaiter waiter{clock, port};
};

TEST(Signals, TerminatingSignalEndsTheWaitAndThePollWithItsStatus) {
  SignalledLine signalled;
  auto& [installed, line, clock, port, waiter] = signalled;

  struct Case {
    int signo;
    int status;
  };
  for (const Case& c : {Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{SIGINT, 130}}) {
    // Sent while the program sleeps with nothing pending: the wait must not sleep on.
    std::thread sender([&] {
      std::this_thread::sleep_for(50ms);
      kill(getpid(), c.signo);
    });
    int status = -1;
    try {
      waiter.Wait(std::nullopt);
      waiter.Wait(std::nullopt);  // the first may return on EINTR before the note is seen
    } catch (const ProgramExit& e) {
      status = e.status;
    }
    sender.join();
    EXPECT_EQ(status, c.status);
    // Busy loops that only read the port status are ended too.
    EXPECT_THROW(port.PortStatus(0), ProgramExit);
    ClearPendingSignalForTest();
    EXPECT_NO_THROW(port.PortStatus(0));
  }
  // Sent while the program only reads the port status, never waiting: the loop ends as well,
  // though it reads the signals' descriptor only now and then.
  std::thread sender([] {
    std::this_thread::sleep_for(20ms);
    kill(getpid(), SIGTERM);
  });
  int status = -1;
  const std::int64_t start = MonotonicNowNs();
  try {
    while (MsSince(start) < 2000) port.PortStatus(0);
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  sender.join();
  EXPECT_EQ(status, 143);
  ClearPendingSignalForTest();
}

// A stop while a line goes out to the drive waits for the line's CR: the sends, the status reads
// and the waits in between take the signal in without ending, and the first look after the
// line is out ends the program. A line that does not go on holds it no longer than its bytes
// take at the line's rate and the margin.
TEST(Signals, AStopWhileALineGoesOutWaitsForItsCr) {
  SignalledLine signalled;
  auto& [installed, line, clock, port, waiter] = signalled;
  const std::string command = "#08=1500\r";
  port.SendingLine(0, command.size());
  kill(getpid(), SIGTERM);
  for (const char c : command) {
    // As a send waits for the transmitter: the signal is taken in meanwhile, and ends nothing.
    EXPECT_NO_THROW({
      while ((port.PortStatus(0) & kTransmitterFree) == 0) waiter.Wait(std::nullopt);
    }) << c;
    port.PortSend(0, static_cast<std::uint8_t>(c));
  }
  EXPECT_NE(PendingSignal(), 0);
  port.SendingLine(0, 0);
  EXPECT_THROW(port.PortStatus(0), ProgramExit);
  EXPECT_THROW(waiter.Wait(std::nullopt), ProgramExit);
  std::string got;
  std::array<char, 64> buffer{};
  for (int i = 0; i < 100 && got.size() < command.size(); ++i) {
    const ssize_t n = read(line.master, buffer.data(), buffer.size());
    if (n > 0) got.append(buffer.data(), static_cast<std::size_t>(n));
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(got, command);
  ClearPendingSignalForTest();

  // Three bytes told and none sent: at 1200 bps the stop waits about 40 ms and the margin.
  port.PortInit(0, k1200Bps);
  port.SendingLine(0, 3);
  kill(getpid(), SIGTERM);
  const std::int64_t start = MonotonicNowNs();
  int status = -1;
  try {
    for (;;) waiter.Wait(std::nullopt);
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  EXPECT_EQ(status, 143);
  EXPECT_GE(MsSince(start), 100);
  EXPECT_LT(MsSince(start), 400);
  port.SendingLine(0, 0);
  ClearPendingSignalForTest();
}

// A window change or a continue taken in as a wait begins has the screen drawn before anything
// sleeps: the wait returns at once rather than sleep on a descriptor that has nothing more to say.
TEST(Signals, AWindowChangeOrAContinueEndsTheWaitAtOnce) {
  SignalledLine signalled;
  auto& [installed, line, clock, port, waiter] = signalled;
  for (const int signo : {SIGWINCH, SIGCONT}) {
    raise(signo);  // waiting in the signals' descriptor as the wait begins
    const std::int64_t start = MonotonicNowNs();
    waiter.Wait(TickStartNs(clock.ElapsedTicks() + kTicksTillLongWait));
    EXPECT_LT(MsSince(start), 900) << signo;
    ClearPendingSignalForTest();
  }
}

void WriteRestoreMark() {
  const char mark[] = "restored\n";
  [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, mark, sizeof mark - 1);
}

TEST(Signals, CrashRestoresTheTerminalThenTakesItsDefaultCourse) {
  // Run in a child: it crashes, its restore hook must run first, and it must die of the signal.
  Pipe out;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out.fds[1], STDOUT_FILENO);
    InstallSignalHandlers();
    SetTerminalRestoreHook(WriteRestoreMark);
    raise(SIGSEGV);
    _exit(0);
  }
  close(out.fds[1]);
  out.fds[1] = -1;
  std::string got;
  char buf[64];
  for (ssize_t n; (n = read(out.fds[0], buf, sizeof buf)) > 0;) got.append(buf, n);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(got, "restored\n");
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
}

TEST(MonotonicClock, TicksAreWholePcTicks) {
  MonotonicClock clock;
  // 18.2065 ticks a second: tick 18 is not yet a second, tick 19 is past it.
  EXPECT_LT(clock.TickTimeNs(18) - clock.start_ns(), 1'000'000'000);
  EXPECT_GT(clock.TickTimeNs(19) - clock.start_ns(), 1'000'000'000);
  // 1193182 ticks are exactly 65536 s.
  EXPECT_EQ(clock.TickTimeNs(1193182) - clock.start_ns(), 65536LL * 1'000'000'000);
  const std::uint32_t now = clock.ElapsedTicks();
  EXPECT_LE(clock.TickTimeNs(now), MonotonicNowNs());
  EXPECT_GT(clock.TickTimeNs(now + 1), clock.TickTimeNs(now));
}

// The tick count as the PC timer gives it, computed exactly.
std::uint32_t ExactTicks(std::int64_t ns) {
  if (ns <= 0) return 0;
  return static_cast<std::uint32_t>(static_cast<__int128>(ns) * 1193182 /
                                    (static_cast<__int128>(65536) * kNsPerSecond));
}

TEST(MonotonicClock, TicksAreExactAtEveryScale) {
  MonotonicClock clock;
  // A tick begins exactly at its TickTimeNs, also past the 32-bit wrap (about 7.5 years).
  for (const std::uint32_t tick : {1u, 2u, 18u, 19u, 1193182u, 4'000'000'000u}) {
    const std::int64_t begins = clock.TickTimeNs(tick) - clock.start_ns();
    EXPECT_EQ(TicksIn(begins), tick);
    EXPECT_EQ(TicksIn(begins - 1), tick - 1);
  }
  const std::int64_t cases[] = {-5,
                                0,
                                1,
                                kNsPerSecond - 1,
                                kNsPerSecond,
                                86'400 * kNsPerSecond + 123'456'789,
                                std::int64_t{236'223'201} * kNsPerSecond + 999'999'999,
                                std::int64_t{9'000'000'000} * kNsPerSecond};
  for (const std::int64_t ns : cases) EXPECT_EQ(TicksIn(ns), ExactTicks(ns)) << ns;
  for (std::int64_t ns = 0; ns < 20 * kNsPerSecond; ns += 7'777'777) {
    ASSERT_EQ(TicksIn(ns), ExactTicks(ns)) << ns;
  }
}

}  // namespace
}  // namespace korax
