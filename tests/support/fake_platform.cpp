// Fakes of the platform services in virtual time.
#include "support/fake_platform.hpp"

#include <algorithm>

#include "console/console.hpp"

namespace korax::testing {

// Plays the platform services in virtual time, so tests never sleep for real. When the program
// sleeps, FakeWaiter settles the port and moves the shared VirtualTime to the nearest wake tick,
// line event or timed key group; PortSend also moves it when the port is full. Settle passes
// finished bytes to the peer and fetches those due back. Once nothing is pending, the waiter
// releases an idle key group or throws ScriptDone, which Rig::Run turns into a result.
std::int64_t TickTimeNs(std::uint32_t tick) {
  const __int128 numerator = static_cast<__int128>(tick) * 65536 * kNsPerSecond;
  // Rounds up, because ElapsedTicks rounds down: tick 1 falls at 54,925,401.15 ns and is given as
  // 54,925,402. One nanosecond less and a sleep until tick 1 would end with the clock still at 0.
  return static_cast<std::int64_t>((numerator + 1193182 - 1) / 1193182);
}

// Rounds down: 8,333,333 ns at 1200 and 1,041,666 ns at 9600. The rate must not be 0.
std::int64_t ByteTimeNs(int bps) { return 10 * kNsPerSecond / bps; }

std::uint32_t FakeClock::ElapsedTicks() {
  // The product needs 128 bits; in 64 it would overflow after a little over two hours of virtual
  // time.
  const __int128 ticks = static_cast<__int128>(time_.now_ns()) * 1193182 / (65536 * kNsPerSecond);
  return static_cast<std::uint32_t>(ticks);
}

// ---- serial line ----

void FakeSerialPort::Settle() {
  const std::int64_t now = time_.now_ns();
  while (shifting_ && shift_done_ns_ <= now) {
    peer_->Receive(*shifting_, shift_done_ns_, bps());
    shifting_.reset();
    if (holding_) {
      shifting_ = holding_;
      holding_.reset();
      shift_done_ns_ += ByteTimeNs(bps());
    }
  }
  for (auto t = peer_->NextByteTime(); t && *t <= now; t = peer_->NextByteTime()) {
    const std::uint8_t byte = peer_->TakeByte(bps());
    if (IsDown()) continue;                      // no device to take it
    if (rx_.size() < 4096) rx_.push_back(byte);  // like the kernel's buffer, then overrun
  }
  if (IsDown()) rx_.clear();
}

std::optional<std::int64_t> FakeSerialPort::NextEventNs() const {
  std::optional<std::int64_t> next;
  if (shifting_) next = shift_done_ns_;
  if (auto t = peer_->NextByteTime()) next = next ? std::min(*next, *t) : *t;
  if (IsDown()) next = next ? std::min(*next, down_.until) : down_.until;  // the device back
  return next;
}

void FakeSerialPort::PortInit(int port, LineSettings settings) {
  // Bytes that are already through reach the peer at the old rate. One still shifting keeps its
  // finish time but is delivered with the new rate.
  Settle();
  last_port_ = port;
  settings_ = settings;
  inits_.push_back(settings);
}

void FakeSerialPort::PortSend(int port, std::uint8_t byte) {
  last_port_ = port;
  Settle();
  if (IsDown()) return;  // a dead line: the byte is dropped
  while (holding_) {     // the send waits for the holding register
    time_.AdvanceTo(shift_done_ns_);
    Settle();
  }
  sent_.push_back(byte);
  if (!shifting_) {
    shifting_ = byte;
    shift_done_ns_ = time_.now_ns() + ByteTimeNs(bps());
  } else {
    holding_ = byte;
  }
}

std::uint16_t FakeSerialPort::PortReceive(int port) {
  last_port_ = port;
  Settle();
  // An empty queue reads as 0, just like a received zero byte; only kDataReady tells them apart.
  if (rx_.empty()) return 0;
  const std::uint8_t byte = rx_.front();
  rx_.pop_front();
  if (collecting_) ++received_while_collecting_;
  return byte;
}

std::uint16_t FakeSerialPort::PortStatus(int port) {
  last_port_ = port;
  Settle();
  std::uint16_t status = 0;
  if (IsDown()) return kTransmitterFree;
  if (!rx_.empty()) status |= kDataReady;
  if (!holding_) status |= kHoldingEmpty;
  if (!holding_ && !shifting_) status |= kShiftEmpty;
  return status;
}

// ---- keyboard ----

FakeKeyboard& FakeKeyboard::Type(std::string_view text) {
  for (char c : text) Bytes({static_cast<std::uint8_t>(c)});
  return *this;
}

FakeKeyboard& FakeKeyboard::Bytes(std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) {
    // Without a pending group the bytes can be read at once; otherwise they join the group added
    // last.
    if (groups_.empty()) {
      queue_.push_back({b, false});
    } else {
      groups_.back().entries.push_back({b, false});
    }
  }
  return *this;
}

FakeKeyboard& FakeKeyboard::Key(std::uint8_t scan) { return Bytes({0, scan}); }

FakeKeyboard& FakeKeyboard::Break() {
  if (groups_.empty()) {
    ++breaks_;
  } else {
    groups_.back().entries.push_back({0, true});
  }
  return *this;
}

FakeKeyboard& FakeKeyboard::Idle() {
  groups_.push_back(Group{std::nullopt, true, {}});
  return *this;
}

FakeKeyboard& FakeKeyboard::At(std::int64_t ns) {
  groups_.push_back(Group{ns, false, {}});
  return *this;
}

void FakeKeyboard::ReleaseDue() {
  auto release = [this](Group& g) {
    for (const Entry& e : g.entries) {
      if (e.is_break) {
        ++breaks_;
      } else {
        queue_.push_back(e);
      }
    }
  };
  // Stops at the first group that is not due, so a timed group behind an idle one waits for it
  // even when its own time has passed.
  while (!groups_.empty() && groups_.front().at_ns && *groups_.front().at_ns <= time_.now_ns()) {
    release(groups_.front());
    groups_.pop_front();
  }
}

bool FakeKeyboard::ReleaseIdleGroup() {
  // Also false when the next group is a timed one, which must wait for its time.
  if (groups_.empty() || !groups_.front().idle) return false;
  for (const Entry& e : groups_.front().entries) {
    if (e.is_break) {
      ++breaks_;
    } else {
      queue_.push_back(e);
    }
  }
  groups_.pop_front();
  // A timed group behind this one may have become due while it was blocked.
  ReleaseDue();
  return true;
}

std::optional<std::int64_t> FakeKeyboard::NextTimedGroupNs() const {
  if (groups_.empty() || !groups_.front().at_ns) return std::nullopt;
  return groups_.front().at_ns;
}

bool FakeKeyboard::exhausted() const { return groups_.empty() && queue_.empty() && breaks_ == 0; }

bool FakeKeyboard::KeyWaiting() {
  ReleaseDue();
  return !queue_.empty();
}

std::uint8_t FakeKeyboard::TakeKey() {
  ReleaseDue();
  // Ends the script even if groups are still to come, so a program has to wait for a key before it
  // takes one.
  if (queue_.empty()) throw ScriptDone{};
  const std::uint8_t b = queue_.front().byte;
  queue_.pop_front();
  return b;
}

bool FakeKeyboard::TakeBreak() {
  ReleaseDue();
  if (breaks_ == 0) return false;
  --breaks_;
  return true;
}

// ---- printer ----

namespace {
// Gathers one job in its own buffer and hands it to the printer's jobs only in Finish; a stream
// destroyed before that counts as dropped. It keeps a reference, so the printer must outlive it.
class MemoryPrinterStream : public PrinterStream {
 public:
  explicit MemoryPrinterStream(FakePrinter& printer)
      : printer_(printer), busy_looks_(printer.busy_looks) {}
  ~MemoryPrinterStream() override {
    if (!finished_) ++printer_.dropped;
  }
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (printer_.fail_writes) {
      // The failure sticks: later writes return false too, and the job ends as kFailed though its
      // data is still added to jobs.
      ok_ = false;
      return false;
    }
    data_.append(bytes.begin(), bytes.end());
    return ok_;
  }
  PrintProgress Finish() override {
    ++printer_.looks;
    // Further looks repeat the result without adding the job again.
    if (finished_) return ok_ ? PrintProgress::kPrinted : PrintProgress::kFailed;
    if (busy_looks_ != 0) {
      // With 2 the first two looks give kPrinting and the third finishes the job. A negative count
      // is not lowered and so never ends.
      if (busy_looks_ > 0) --busy_looks_;
      return PrintProgress::kPrinting;
    }
    finished_ = true;
    printer_.jobs.push_back(data_);
    return ok_ ? PrintProgress::kPrinted : PrintProgress::kFailed;
  }

 private:
  FakePrinter& printer_;
  int busy_looks_;
  std::string data_;
  bool ok_ = true;
  bool finished_ = false;
};
}  // namespace

std::unique_ptr<PrinterStream> FakePrinter::OpenLpt1() {
  if (!available) return nullptr;
  return std::make_unique<MemoryPrinterStream>(*this);
}

std::string FakePrinter::AllOutput() const {
  std::string all;
  for (const auto& job : jobs) all += job;
  return all;
}

// ---- waiter ----

void FakeWaiter::Wait(std::optional<std::int64_t> wake_ns) { Sleep(wake_ns, true); }

void FakeWaiter::WaitForLine(std::optional<std::int64_t> wake_ns) { Sleep(wake_ns, false); }

void FakeWaiter::Sleep(std::optional<std::int64_t> wake_ns, bool keys_end_it) {
  ++waits;
  if (on_sleep) on_sleep();
  port_.Settle();
  if (keys_end_it && keys_.KeyWaiting()) return;
  const std::int64_t now = time_.now_ns();
  std::optional<std::int64_t> next;
  auto consider = [&](std::optional<std::int64_t> t) {
    if (t && *t > now) next = next ? std::min(*next, *t) : *t;
  };
  if (wake_ns) {
    if (*wake_ns <= now) return;
    consider(*wake_ns);
  }
  consider(port_.NextEventNs());
  consider(keys_.NextTimedGroupNs());
  if (next) {
    if (*next > limit_ns) throw TimeLimitReached{};
    time_.AdvanceTo(*next);
    port_.Settle();
    return;
  }
  // Nothing will happen on the line: a program still waiting for it waits for ever.
  if (keys_end_it && keys_.ReleaseIdleGroup()) return;
  throw ScriptDone{};
}

// ---- file system ----

FileHandle FakeFileSystem::Opened(FileHandle file, const std::string& path) {
  if (file != kNoFile) open_.emplace_back(file, path);
  return file;
}

std::string FakeFileSystem::PathOf(FileHandle file) const {
  for (const auto& [handle, path] : open_) {
    if (handle == file) return path;
  }
  return {};
}

FileHandle FakeFileSystem::OpenRegular(const std::string& path, bool for_writing) {
  if (Fails(FileStep::kOpen, path)) return kNoFile;
  return Opened(RealHandle(real_.OpenRegular(path, for_writing)), path);
}

FileHandle FakeFileSystem::CreateNew(const std::string& path) {
  if (Fails(FileStep::kCreateNew, path)) return kNoFile;
  return Opened(RealHandle(real_.CreateNew(path)), path);
}

FileHandle FakeFileSystem::CreateTemporary(const std::string& directory, const std::string& stem,
                                           std::string& path) {
  if (Fails(FileStep::kCreateTemporary, directory)) return kNoFile;
  const FileHandle file = RealHandle(real_.CreateTemporary(directory, stem, path));
  return Opened(file, path);
}

long FakeFileSystem::ReadAt(FileHandle file, std::uint64_t offset, std::span<std::uint8_t> into) {
  if (Fails(FileStep::kRead, PathOf(file))) return -1;
  return Real(real_.ReadAt(file, offset, into), [](long n) { return n >= 0; });
}

bool FakeFileSystem::Write(FileHandle file, std::span<const std::uint8_t> bytes) {
  return !Fails(FileStep::kWrite, PathOf(file)) && RealOk(real_.Write(file, bytes));
}

bool FakeFileSystem::Sync(FileHandle file) { return !Fails(FileStep::kSync, PathOf(file)); }

bool FakeFileSystem::Close(FileHandle file) {
  const std::string path = PathOf(file);
  std::erase_if(open_, [file](const auto& entry) { return entry.first == file; });
  const bool closed = RealOk(real_.Close(file));
  return closed && !Fails(FileStep::kClose, path);
}

LockState FakeFileSystem::TryLock(FileHandle file) {
  if (busy_locks > 0) {
    --busy_locks;
    ++busy_answers;
    if (while_busy) while_busy();
    return LockState::kBusy;
  }
  return Real(real_.TryLock(file), [](LockState s) { return s != LockState::kUnsupported; });
}

bool FakeFileSystem::Rename(const std::string& from, const std::string& to) {
  return !Fails(FileStep::kRename, to) && RealOk(real_.Rename(from, to));
}

bool FakeFileSystem::Remove(const std::string& path) {
  return !Fails(FileStep::kRemove, path) && RealOk(real_.Remove(path));
}

bool FakeFileSystem::SyncDirectory(const std::string& directory) {
  return !Fails(FileStep::kSyncDirectory, directory);
}

// ---- scripted peer ----

void ScriptedPeer::Answer(std::string line, std::string reply, std::int64_t delay_ns) {
  rules_.push_back({std::move(line), std::move(reply), delay_ns});
}

void ScriptedPeer::AnswerOthers(std::string reply, std::int64_t delay_ns) {
  others_ = Rule{"", std::move(reply), delay_ns};
}

void ScriptedPeer::Queue(std::int64_t start_ns, const std::string& bytes) {
  std::int64_t t = start_ns;
  // A reply starts only after the last byte already queued, so replies do not overlap. From time 0
  // at 1200, the two bytes of "8\r" arrive at 8,333,333 and 16,666,666 ns.
  if (!out_.empty()) t = std::max(t, out_.back().first);
  for (char c : bytes) {
    t += ByteTimeNs(bps_);
    out_.emplace_back(t, static_cast<std::uint8_t>(c));
  }
}

void ScriptedPeer::SendAt(std::int64_t at_ns, std::string bytes) {
  std::int64_t t = at_ns;
  for (char c : bytes) {
    t += ByteTimeNs(bps_);
    out_.emplace_back(t, static_cast<std::uint8_t>(c));
  }
  // Queue relies on the last entry being the latest and NextByteTime on the first being the
  // earliest. A stable sort keeps bytes with equal times in the order they were added.
  std::stable_sort(out_.begin(), out_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

void ScriptedPeer::Receive(std::uint8_t byte, std::int64_t now_ns, int sender_bps) {
  // A CR sent at the wrong rate becomes 0xA8 and does not end the line, so no rule is tried.
  if (sender_bps != bps_) byte = static_cast<std::uint8_t>(byte ^ 0xA5);  // wrong rate: garbage
  received_.push_back(static_cast<char>(byte));
  if (byte != 13) {
    current_.push_back(static_cast<char>(byte));
    return;
  }
  lines_.push_back(current_);
  const Rule* rule = nullptr;
  // The first match wins, so a test's special answer must be added before a general one for the
  // same line.
  for (const Rule& r : rules_) {
    if (r.line == current_) {
      rule = &r;
      break;
    }
  }
  if (rule == nullptr && others_) rule = &*others_;
  if (rule != nullptr) Queue(now_ns + rule->delay, rule->reply);
  current_.clear();
}

std::optional<std::int64_t> ScriptedPeer::NextByteTime() const {
  if (out_.empty()) return std::nullopt;
  return out_.front().first;
}

// Call only when NextByteTime has given a time; an empty queue is not checked for.
std::uint8_t ScriptedPeer::TakeByte(int receiver_bps) {
  std::uint8_t byte = out_.front().second;
  out_.pop_front();
  if (receiver_bps != bps_) byte = static_cast<std::uint8_t>(byte ^ 0xA5);
  return byte;
}

// ---- rig ----

Rig::Rig(LinePeer* peer)
    : port(time, peer != nullptr ? *peer : static_cast<LinePeer&>(drive)),
      clock(time),
      keys(time),
      waiter(time, port, keys),
      k(Platform{port, clock, keys, display, printer, waiter, files}) {
  ConnectKeyboard(k);
}

// The rig keeps its state however the body ends, so tests can inspect the screen, line and keys
// afterwards. Other exceptions pass through.
int Rig::Run(const std::function<void(Korax&)>& body) {
  try {
    body(k);
  } catch (const ProgramExit& exit) {
    return exit.status;
  } catch (const ScriptDone&) {
    return kScriptDone;
  }
  return kReturned;
}

std::string Row(const TextScreen& screen, int row, int column, int count) {
  return screen.RowText(row, column, count);
}

std::string RowTrimmed(const TextScreen& screen, int row) {
  std::string text = screen.RowText(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace korax::testing
