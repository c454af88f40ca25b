// Fakes of the platform services in virtual time: a serial line joined to a peer (the
// simulated drive or a scripted one), a scripted keyboard, a display that records, a printer
// into memory, and a waiter that moves time on to the next thing that can happen.
#pragma once

#include <cerrno>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_system.hpp"
#include "korax.hpp"
#include "sim/line_peer.hpp"
#include "sim/simulated_drive.hpp"

namespace korax::testing {

// Thrown when the program would wait for ever: no key is left, the line is quiet and no time
// limit is pending. Tests treat it as the end of the script.
struct ScriptDone {};
// Thrown when virtual time passes the rig's limit: a loop that never settles.
struct TimeLimitReached {};

class VirtualTime {
 public:
  std::int64_t now_ns() const { return now_ns_; }
  void AdvanceTo(std::int64_t t) {
    if (t > now_ns_) now_ns_ = t;
  }
  void AdvanceBy(std::int64_t d) { now_ns_ += d; }

 private:
  std::int64_t now_ns_ = 0;
};

inline constexpr std::int64_t kNsPerSecond = 1'000'000'000;
inline std::int64_t Ms(double ms) { return static_cast<std::int64_t>(ms * 1e6); }
// Time at which the tick count reaches `tick`.
std::int64_t TickTimeNs(std::uint32_t tick);
// Time one byte (10 bit times) takes on the line.
std::int64_t ByteTimeNs(int bps);

class FakeClock : public TickClock {
 public:
  explicit FakeClock(VirtualTime& time) : time_(time) {}
  std::uint32_t ElapsedTicks() override;
  std::int64_t ElapsedNs() override { return time_.now_ns(); }

 private:
  VirtualTime& time_;
};

// The PC's port: a holding register and a shift register released at the line rate, and a
// receive queue filled from the peer as its bytes arrive.
class FakeSerialPort : public SerialPort {
 public:
  FakeSerialPort(VirtualTime& time, LinePeer& peer) : time_(time), peer_(&peer) {}
  void set_peer(LinePeer& peer) { peer_ = &peer; }

  void PortInit(int port, LineSettings settings) override;
  void PortSend(int port, std::uint8_t byte) override;
  std::uint16_t PortReceive(int port) override;
  std::uint16_t PortStatus(int port) override;
  // The device is counted lost (and back at once) at each time given to LoseAt.
  std::uint32_t Losses(int /*port*/) override {
    std::uint32_t n = 0;
    for (const std::int64_t t : loss_times_) n += t <= time_.now_ns() ? 1 : 0;
    return n;
  }
  void LoseAt(std::int64_t ns) { loss_times_.push_back(ns); }
  // The device gone from `from` until `until`, for `reason`: nothing goes out or comes in then.
  void DownBetween(std::int64_t from, std::int64_t until, std::string reason) {
    loss_times_.push_back(from);
    down_ = {from, until, std::move(reason)};
  }
  const char* Problem(int /*port*/) override { return IsDown() ? down_.reason.c_str() : nullptr; }
  // Every line the program said it sends, as (bytes still to send, bytes sent before it);
  // a line's end is told as 0.
  void SendingLine(int /*port*/, std::size_t bytes) override {
    lines_told_.emplace_back(bytes, sent_.size());
  }
  const std::vector<std::pair<std::size_t, std::size_t>>& lines_told() const { return lines_told_; }
  void CollectingAnswer(int /*port*/, bool collecting) override {
    collecting_ = collecting;
    if (collecting) ++collections_;
  }

  // Moves the line on to the present: bytes finish leaving, peer bytes arrive.
  void Settle();
  // The next time something changes on the line, if anything will.
  std::optional<std::int64_t> NextEventNs() const;

  int bps() const { return BitRateOf(settings_); }
  // Every byte the PC has put on the line so far (complete or not), in order.
  const std::vector<std::uint8_t>& sent() const { return sent_; }
  std::string SentText() const { return std::string(sent_.begin(), sent_.end()); }
  void ClearSent() { sent_.clear(); }
  const std::vector<LineSettings>& inits() const { return inits_; }
  int ports_used() const { return last_port_; }
  std::size_t rx_waiting() const { return rx_.size(); }
  // Whether the program says it is collecting an answer, how often it began one, and how many
  // bytes it took while it said so.
  bool collecting() const { return collecting_; }
  int collections() const { return collections_; }
  int received_while_collecting() const { return received_while_collecting_; }

 private:
  VirtualTime& time_;
  LinePeer* peer_;
  LineSettings settings_ = k1200Bps;
  std::optional<std::uint8_t> holding_;
  std::optional<std::uint8_t> shifting_;
  std::int64_t shift_done_ns_ = 0;
  std::deque<std::uint8_t> rx_;
  std::vector<std::uint8_t> sent_;
  std::vector<LineSettings> inits_;
  int last_port_ = -1;
  std::vector<std::int64_t> loss_times_;
  struct Down {
    std::int64_t from = 0, until = 0;
    std::string reason;
  } down_;
  bool IsDown() const { return time_.now_ns() >= down_.from && time_.now_ns() < down_.until; }
  std::vector<std::pair<std::size_t, std::size_t>> lines_told_;
  bool collecting_ = false;
  int collections_ = 0;
  int received_while_collecting_ = 0;
};

// Key script. Keys are added in groups: the first group is there at once; a group started
// with Idle() appears when the program has nothing else to wait for, one started with At()
// at that virtual time. Break() puts a Ctrl-Break into the current group.
class FakeKeyboard : public Keyboard {
 public:
  explicit FakeKeyboard(VirtualTime& time) : time_(time) {}

  FakeKeyboard& Type(std::string_view text);
  FakeKeyboard& Bytes(std::initializer_list<std::uint8_t> bytes);
  FakeKeyboard& Key(std::uint8_t scan);  // 0 and the scan code
  FakeKeyboard& Enter() { return Bytes({13}); }
  FakeKeyboard& Break();
  FakeKeyboard& Idle();
  FakeKeyboard& At(std::int64_t ns);

  bool KeyWaiting() override;
  std::uint8_t TakeKey() override;
  bool TakeBreak() override;

  // Releases the next idle group; false when none is left.
  bool ReleaseIdleGroup();
  std::optional<std::int64_t> NextTimedGroupNs() const;
  bool exhausted() const;

 private:
  struct Entry {
    std::uint8_t byte;
    bool is_break;
  };
  struct Group {
    std::optional<std::int64_t> at_ns;
    bool idle = false;
    std::vector<Entry> entries;
  };
  void ReleaseDue();
  VirtualTime& time_;
  std::deque<Group> groups_;  // not yet released, in order
  std::deque<Entry> queue_;
  int breaks_ = 0;
};

class FakeDisplay : public Display {
 public:
  void Present(const TextScreen&, const GraphicsScreen&, PresentReason reason) override {
    ++presents_;
    if (reason == PresentReason::kIdle) ++idle_presents_;
  }
  bool HasGraphics() override { return has_graphics; }
  void Bell() override { ++bells; }
  void ShowLine(int port, int bps) override { lines.emplace_back(port, bps); }
  void ShowProgress(const Progress& p) override { progress.push_back(p); }

  bool has_graphics = true;
  int bells = 0;
  std::vector<std::pair<int, int>> lines;  // every line set-up told: (port, bps)
  std::vector<Progress> progress;          // every progress told, in order
  int presents_ = 0;
  int idle_presents_ = 0;
};

// "LPT1" into memory; jobs are kept whole as they were finished.
class FakePrinter : public Printer {
 public:
  std::unique_ptr<PrinterStream> OpenLpt1() override;
  bool available = true;
  bool fail_writes = false;
  // How many looks a job stays kPrinting after it was handed over; negative: for ever.
  int busy_looks = 0;
  int looks = 0;  // every look at a job, finished or not
  std::vector<std::string> jobs;
  int dropped = 0;  // jobs given up unfinished
  std::string AllOutput() const;
};

// The steps of the file system that a test can make fail.
enum class FileStep {
  kOpen,
  kCreateNew,
  kCreateTemporary,
  kRead,
  kWrite,
  kSync,
  kClose,
  kRename,
  kRemove,
  kSyncDirectory,
  kMayWrite,  // the question whether the user may write the file
  kMakeDirectory,
};

// The real file system on the tests' own temporary files, except that syncing waits for no
// disk. A test can make steps fail, and have another session hold the lock for a while.
class FakeFileSystem : public FileSystem {
 public:
  FileHandle OpenRegular(const std::string& path, bool for_writing) override;
  FileHandle CreateNew(const std::string& path) override;
  FileHandle CreateTemporary(const std::string& directory, const std::string& stem,
                             std::string& path) override;
  long ReadAt(FileHandle file, std::uint64_t offset, std::span<std::uint8_t> into) override;
  bool Write(FileHandle file, std::span<const std::uint8_t> bytes) override;
  bool Sync(FileHandle file) override;
  bool Close(FileHandle file) override;
  LockState TryLock(FileHandle file) override;
  FileFacts Facts(const std::string& path) override {
    return Real(real_.Facts(path), [](const FileFacts& f) { return f.kind != FileKind::kMissing; });
  }
  FileFacts FactsOf(FileHandle file) override {
    return Real(real_.FactsOf(file),
                [](const FileFacts& f) { return f.kind != FileKind::kMissing; });
  }
  std::string ResolveLinks(const std::string& path) override {
    return Real(real_.ResolveLinks(path), [](const std::string& to) { return !to.empty(); });
  }
  bool MayWrite(const std::string& path) override {
    return !Fails(FileStep::kMayWrite, path) && RealOk(real_.MayWrite(path));
  }
  void TakeOwnerAndMode(FileHandle file, const FileFacts& like) override {
    real_.TakeOwnerAndMode(file, like);
  }
  bool Rename(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;
  bool MakeDirectory(const std::string& path) override {
    return !Fails(FileStep::kMakeDirectory, path) && RealOk(real_.MakeDirectory(path));
  }
  bool SyncDirectory(const std::string& directory) override;
  int LastError() const override { return injected_ ? fail_error : real_.LastError(); }

  // Every sync fails (the disk does not take the data).
  bool fail = false;
  // The errno a step made to fail reports.
  int fail_error = EIO;
  // Told each step with the path it is about (for a step on an open file, the path it was
  // opened by; for a rename, where it goes); true makes the step fail.
  std::function<bool(FileStep step, const std::string& path)> fail_when;
  // The lock is another session's for this many tries; `while_busy` runs at each of them (that
  // session's save).
  int busy_locks = 0;
  std::function<void()> while_busy;
  int busy_answers = 0;  // tries that found the lock busy

 private:
  bool Fails(FileStep step, const std::string& path) {
    const bool fails = (fail && (step == FileStep::kSync || step == FileStep::kSyncDirectory)) ||
                       (fail_when && fail_when(step, path));
    if (fails) injected_ = true;
    return fails;
  }
  // What a call of the real file system gave; when it failed, its error is the last one.
  template <typename Result, typename Succeeded>
  Result Real(Result result, Succeeded succeeded) {
    if (!succeeded(result)) injected_ = false;
    return result;
  }
  FileHandle RealHandle(FileHandle file) {
    return Real(file, [](FileHandle f) { return f != kNoFile; });
  }
  bool RealOk(bool ok) {
    return Real(ok, [](bool done) { return done; });
  }
  std::string PathOf(FileHandle file) const;
  FileHandle Opened(FileHandle file, const std::string& path);

  PosixFileSystem real_;
  bool injected_ = false;  // the last failure was one a test made
  std::vector<std::pair<FileHandle, std::string>> open_;
};

class FakeWaiter : public Waiter {
 public:
  FakeWaiter(VirtualTime& time, FakeSerialPort& port, FakeKeyboard& keys)
      : time_(time), port_(port), keys_(keys) {}
  void Wait(std::optional<std::int64_t> wake_ns) override;
  void WaitForLine(std::optional<std::int64_t> wake_ns) override;
  std::int64_t limit_ns = 3600 * kNsPerSecond;
  long waits = 0;
  std::function<void()> on_sleep;  // told of every sleep as it starts

 private:
  void Sleep(std::optional<std::int64_t> wake_ns, bool keys_end_it);
  VirtualTime& time_;
  FakeSerialPort& port_;
  FakeKeyboard& keys_;
};

// A peer that answers lines by a table and can send bytes at given times.
class ScriptedPeer : public LinePeer {
 public:
  explicit ScriptedPeer(int bps = 1200) : bps_(bps) {}
  // When a line (without its CR) equal to `line` has come in, send `reply` after `delay_ns`.
  void Answer(std::string line, std::string reply, std::int64_t delay_ns = 0);
  // Every line not in the table gets this reply (when set).
  void AnswerOthers(std::string reply, std::int64_t delay_ns = 0);
  // Sends bytes starting at an absolute time, one byte time apart.
  void SendAt(std::int64_t at_ns, std::string bytes);

  void Receive(std::uint8_t byte, std::int64_t now_ns, int sender_bps) override;
  std::optional<std::int64_t> NextByteTime() const override;
  std::uint8_t TakeByte(int receiver_bps) override;

  const std::vector<std::string>& lines() const { return lines_; }
  std::string received() const { return received_; }
  void set_bps(int bps) { bps_ = bps; }

 private:
  struct Rule {
    std::string line, reply;
    std::int64_t delay;
  };
  void Queue(std::int64_t start_ns, const std::string& bytes);
  int bps_;
  std::vector<Rule> rules_;
  std::optional<Rule> others_;
  std::string current_;
  std::string received_;
  std::vector<std::string> lines_;
  std::deque<std::pair<std::int64_t, std::uint8_t>> out_;
};

// A whole program state over the fakes. With no peer given, the simulated drive is on the
// line.
struct Rig {
  explicit Rig(LinePeer* peer = nullptr);
  VirtualTime time;
  sim::SimulatedDrive drive;
  FakeSerialPort port;
  FakeClock clock;
  FakeKeyboard keys;
  FakeDisplay display;
  FakePrinter printer;
  FakeWaiter waiter;
  FakeFileSystem files;
  Korax k;

  // Runs `body` until the script ends or the program exits; returns the exit status, or one
  // of the two results below.
  int Run(const std::function<void(Korax&)>& body);
};

// What Rig::Run returns when the program did not exit (an exit gives its status, 0 or more).
inline constexpr int kScriptDone = -1;  // the key script was used up while the program waited
inline constexpr int kReturned = -2;    // the body returned

// A parameter or table entry number as the commands and files write it: "05", "47".
inline std::string Two(int n) {
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// Screen helpers for assertions.
std::string Row(const TextScreen& screen, int row, int column = 1, int count = 80);
std::string RowTrimmed(const TextScreen& screen, int row);

}  // namespace korax::testing
