// The line log: the text form of bytes, where entries end, a log file that stalls or fails,
// and the port decorator passing everything through unchanged.
#include "host/line_log.hpp"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/monotonic_clock.hpp"
#include "host/termios_serial_port.hpp"
#include "support/scratch_dir.hpp"

namespace korax {
namespace {

// Feeds bytes, notes and pauses with chosen times to a LineLog and compares the text that comes
// out, first in a MemorySink, then behind LoggingSerialPort, and last in a real file. Wall time
// makes the stamp of an entry, monotonic time measures how long the line has been quiet. The
// decorator stands on both sides of a device: the program calls it and it calls the device, which
// reports written bytes and state changes back to it as a watcher. Sent bytes reach the log by
// that way back, so the watcher must be set before anything is sent.
constexpr std::int64_t kMs = 1'000'000;
// 2026-12-20 01:23:45 UTC.
constexpr std::int64_t kWallBase = 1'797'729'825LL * 1'000'000'000;

// Stamps are in local time, so a test that compares whole stamps must fix the zone first. The
// setting holds for the whole process, and tzset makes the C library read it again.
void UseUtc() {
  setenv("TZ", "UTC0", 1);
  tzset();
}

// Moves both clocks together: At(40) has wall time kWallBase plus 163.456 ms and monotonic time 40
// ms. The odd microseconds make the fraction in the stamp recognisable.
LogTime At(std::int64_t ms) { return LogTime{kWallBase + ms * kMs + 123'456'000, ms * kMs}; }

// A stamp has a fixed width and is read by that length, not up to a terminating zero.
std::string Stamp(std::int64_t wall_ns) {
  std::array<char, kLogStampChars> out{};
  FormatLogStamp(wall_ns, out);
  return std::string(out.data(), out.size());
}

// Takes everything, or follows a script of how much it takes per call (-1 fails).
struct MemorySink : LogSink {
  std::string text;
  // One entry is used up per call, and once the script is empty each chunk is taken whole. 0
  // stands for a file that is full for now, which is not an error.
  std::deque<long> script;
  int calls = 0;
  long Write(std::span<const char> chunk) override {
    ++calls;
    long take = static_cast<long>(chunk.size());
    if (!script.empty()) {
      take = script.front();
      script.pop_front();
    }
    if (take < 0) return -1;
    // A scripted amount may exceed the chunk; the cap keeps append from reading past its end.
    take = std::min<long>(take, static_cast<long>(chunk.size()));
    text.append(chunk.data(), static_cast<std::size_t>(take));
    return take;
  }
  const char* error() const override { return "No space left on device"; }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines without their stamps (the stamp and one space).
std::vector<std::string> Bodies(const std::string& text) {
  std::vector<std::string> bodies;
  // substr throws if a line is shorter than its stamp, so a broken line fails the test instead of
  // passing as an empty body.
  for (const std::string& line : Lines(text)) bodies.push_back(line.substr(kLogStampChars + 1));
  return bodies;
}

TEST(LineLog, ByteForms) {
  struct Case {
    std::uint8_t byte;
    std::string form;
  };
  const std::vector<Case> cases = {
      {'A', "A"},     {' ', " "},     {'~', "~"},     {'#', "#"},     {'>', ">"},
      {'<', "<3C>"},  {'\r', "<CR>"}, {'\n', "<LF>"}, {0x00, "<00>"}, {0x1C, "<1C>"},
      {0x1F, "<1F>"}, {0x7F, "<7F>"}, {0x80, "<80>"}, {0xAB, "<AB>"}, {0xFF, "<FF>"},
  };
  for (const Case& c : cases) {
    // Four characters hold the longest form, such as <3C>. The '<' itself is written that way, so
    // that a received "<CR>" cannot be mistaken for a carriage return.
    std::array<char, 4> out{};
    const std::size_t n = FormatLogByte(c.byte, out);
    EXPECT_EQ(std::string(out.data(), n), c.form) << int{c.byte};
  }
}

TEST(LineLog, StampIsLocalTimeWithMicroseconds) {
  UseUtc();
  EXPECT_EQ(Stamp(kWallBase + 123'456'789), "2026-12-20 01:23:45.123456");
  // The fraction is cut, not rounded: rounding 999,999,999 ns to microseconds would carry into the
  // next second.
  EXPECT_EQ(Stamp(kWallBase + 999'999'999), "2026-12-20 01:23:45.999999");
  EXPECT_EQ(Stamp(kWallBase + kNsPerSecond + 7'000), "2026-12-20 01:23:46.000007");
  // In POSIX zone strings the sign is reversed: CET-1 lies one hour east of UTC, so 01:23:47
  // becomes 02:23:47.
  setenv("TZ", "CET-1", 1);
  tzset();
  EXPECT_EQ(Stamp(kWallBase + 2 * kNsPerSecond), "2026-12-20 02:23:47.000000");
  // Put back, because later tests in this process would otherwise inherit the zone.
  UseUtc();
}

TEST(LineLog, WhereEntriesEnd) {
  enum Kind { kTo, kFrom, kIdle, kNote, kFinish };
  struct Event {
    Kind kind;
    std::string text;
    std::int64_t ms;
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"a command and its answer, each ended by its CR",
       {{kTo, "#00\r", 0}, {kFrom, "250\r", 20}},
       {"> #00<CR>", "< 250<CR>"}},
      {"a change of direction ends an entry without a CR",
       {{kTo, "\x1e", 0}, {kFrom, "12\r", 5}},
       {"> <1E>", "< 12<CR>"}},
      {"a long run is cut after 64 bytes",
       {{kFrom, std::string(70, 'A'), 0}, {kFinish, "", 1}},
       {"< " + std::string(64, 'A'), "< AAAAAA"}},
      {"a quiet line ends an entry, and not before",
       {{kFrom, "12", 0},
        {kIdle, "", 99},
        {kFrom, "3", 99},
        {kIdle, "", 198},
        {kIdle, "", 199},
        {kFrom, "4\r", 300}},
       {"< 123", "< 4<CR>"}},
      {"a line feed after the CR starts the next entry",
       {{kFrom, "ok\r\n", 0}, {kIdle, "", 200}},
       {"< ok<CR>", "< <LF>"}},
      {"a note ends the entry under way and stands alone",
       {{kTo, "B", 0}, {kNote, "COM1 9600 bps", 1}, {kTo, "H\r", 2}},
       {"> B", "# COM1 9600 bps", "> H<CR>"}},
      {"a note's control characters are shown, as the terminal that reads the log needs",
       {{kNote, "COM1 lost: /dev/x\x1b[2J\xc2\x9b\n: line lost", 0}},
       {"# COM1 lost: /dev/x\\x1b[2J\\xc2\\x9b\\x0a: line lost"}},
      {"what is under way at the end is kept", {{kTo, "<x", 0}, {kFinish, "", 1}}, {"> <3C>x"}},
  };
  for (const Case& c : cases) {
    MemorySink sink;
    {
      LineLog log(sink);
      for (const Event& e : c.events) {
        switch (e.kind) {
          case kTo:
          case kFrom:
            for (char ch : e.text) {
              log.Byte(e.kind == kTo ? LineDirection::kToDrive : LineDirection::kFromDrive,
                       static_cast<std::uint8_t>(ch), At(e.ms));
            }
            break;
          case kIdle:
            log.Idle(e.ms * kMs);
            break;
          case kNote:
            log.Note(e.text, At(e.ms));
            break;
          case kFinish:
            log.Finish();
            break;
        }
      }
      if (c.events.back().kind == kIdle) {
        EXPECT_EQ(Bodies(sink.text), c.lines) << c.name << " (before the log ends)";
      }
    }
    EXPECT_EQ(Bodies(sink.text), c.lines) << c.name;
  }
}

TEST(LineLog, EntryCarriesTheTimeOfItsFirstByteAndOnlyWholeEntriesGoOut) {
  UseUtc();
  MemorySink sink;
  LineLog log(sink);
  log.Byte(LineDirection::kFromDrive, '1', At(0));
  EXPECT_TRUE(sink.text.empty()) << "half an entry was written";
  // The deadline is on the monotonic clock: the byte came at 0, so it equals the quiet time
  // itself. With no entry under way there is none, and a caller has nothing to wait for.
  EXPECT_EQ(log.QuietDeadline(), std::optional<std::int64_t>(kLogQuietNs));
  log.Byte(LineDirection::kFromDrive, '\r', At(40));
  EXPECT_EQ(log.QuietDeadline(), std::nullopt);
  // The fraction is that of '1' at 0 ms; the time of the CR would have given .163456.
  EXPECT_EQ(sink.text, "2026-12-20 01:23:45.123456 < 1<CR>\n");
  EXPECT_EQ(sink.calls, 1) << "one write per entry";
}

TEST(LineLog, FileThatStallsGetsEverythingLaterInOrder) {
  MemorySink sink;
  // Seven characters end inside the first entry's stamp, so the log must carry on at the eighth.
  // Starting the entry again or skipping its rest would spoil the lines compared below.
  sink.script = {0, 0, 7, 0};  // full, full, a few bytes, full; then everything
  LineLog log(sink);
  for (int i = 0; i < 5; ++i) {
    const std::string command = "#0" + std::to_string(i) + "\r";
    for (char ch : command) log.Byte(LineDirection::kToDrive, static_cast<std::uint8_t>(ch), At(i));
  }
  EXPECT_FALSE(log.stopped());
  // Compared before the log is finished or destroyed: later entries alone must have pushed out the
  // backlog.
  EXPECT_EQ(Bodies(sink.text), (std::vector<std::string>{"> #00<CR>", "> #01<CR>", "> #02<CR>",
                                                         "> #03<CR>", "> #04<CR>"}));
}

TEST(LineLog, FileThatFailsOrNeverDrainsStopsTheLog) {
  // A write error: the log stops at once and says why.
  MemorySink failing;
  failing.script = {-1};
  LineLog log(failing);
  // The first CR completes an entry and meets the error; the second would cause another write if
  // the log had not stopped.
  for (char ch : std::string("#00\r#01\r")) {
    log.Byte(LineDirection::kToDrive, static_cast<std::uint8_t>(ch), At(0));
  }
  EXPECT_TRUE(log.stopped());
  EXPECT_STREQ(log.problem(), "No space left on device");
  EXPECT_EQ(failing.calls, 1) << "a failed file is not tried again";

  // A file that takes nothing: the buffer fills, the log stops, nothing overflows.
  MemorySink full;
  // Long enough that the script does not run out, after which the sink would start taking
  // everything.
  full.script = std::deque<long>(100'000, 0);
  LineLog stalled(full);
  // Each '<' takes four characters in the log, which fills the buffer quickly. The bound on i
  // turns a log that never stops into a failed test instead of an endless loop.
  for (int i = 0; i < 100'000 && !stalled.stopped(); ++i) {
    stalled.Byte(LineDirection::kFromDrive, '<', At(i));
  }
  EXPECT_TRUE(stalled.stopped());
  EXPECT_NE(stalled.problem(), nullptr);
  EXPECT_TRUE(full.text.empty());
}

// A port with a script of received values; records what it is asked to do and, as a device
// that takes every byte at once, tells its watcher.
struct RecordingPort : SerialPort {
  // Values are 16 bits wide: the character in the low byte, error flags such as 0x0800 above it.
  std::deque<std::uint16_t> incoming;
  std::string sent;
  std::vector<LineSettings> inits;
  SerialWatcher* watcher = nullptr;
  void PortInit(int, LineSettings settings) override { inits.push_back(settings); }
  void PortSend(int, std::uint8_t byte) override {
    sent.push_back(static_cast<char>(byte));
    // Called from inside PortSend, so the decorator hears of the byte before its own call to the
    // device returns.
    if (watcher != nullptr) watcher->Wrote(0, byte);
  }
  std::uint16_t PortReceive(int) override {
    if (incoming.empty()) return 0;
    const std::uint16_t v = incoming.front();
    incoming.pop_front();
    return v;
  }
  std::uint16_t PortStatus(int) override {
    return kTransmitterFree | (incoming.empty() ? 0 : kDataReady);
  }
  const char* Problem(int) override { return "/dev/ttyUSB0: line lost"; }
};

TEST(LoggingSerialPort, PassesEverythingThroughAndLogsWhatTheProgramSaw) {
  for (bool log_fails : {false, true}) {
    RecordingPort line;
    line.incoming = {'2', '5', 0x0800 | '0', '\r'};  // a framing error on the third byte
    MemorySink sink;
    if (log_fails) sink.script = {-1};
    LineLog log(sink);
    std::int64_t now_ms = 0;
    // The clock reads now_ms by reference, so the test moves time by assigning to it.
    LoggingSerialPort port(line, log, [&now_ms] { return At(now_ms); });
    // Set afterwards because the two refer to each other: the decorator needs the port at
    // construction, and the port then reports back to it.
    line.watcher = &port;

    port.PortInit(0, k9600Bps);
    for (char ch : std::string("#00\r")) port.PortSend(0, static_cast<std::uint8_t>(ch));
    // Byte 30 is 0x1E. With no CR to end it, its entry closes when the first received byte changes
    // the direction.
    port.PortSend(0, 30);  // Up: a single byte without CR
    std::vector<std::uint16_t> received;
    while (port.PortStatus(0) & kDataReady) received.push_back(port.PortReceive(0));
    now_ms = 50;
    port.PortStatus(0);
    port.PortSend(0, 29);
    now_ms = 200;
    port.PortStatus(0);  // quiet long enough: the Left byte's entry ends here

    // The line is the same with or without a working log.
    EXPECT_EQ(line.sent, "#00\r\x1e\x1d");
    // The program gets the third value with its error bit, while the log below shows the plain
    // character: 250<CR>.
    EXPECT_EQ(received, (std::vector<std::uint16_t>{'2', '5', 0x0800 | '0', '\r'}));
    EXPECT_EQ(line.inits, std::vector<LineSettings>{k9600Bps});
    EXPECT_STREQ(port.Problem(0), "/dev/ttyUSB0: line lost");
    if (log_fails) {
      EXPECT_TRUE(log.stopped());
      // The very first write failed, so there is no text to compare; what matters in this round is
      // that the line behaved the same.
      continue;
    }
    EXPECT_EQ(Bodies(sink.text), (std::vector<std::string>{"# COM1 9600 bps", "> #00<CR>", "> <1E>",
                                                           "< 250<CR>", "> <1D>"}));
  }
}

// The device's state changes as notes: a device that stays missing is noted once however often
// it is retried, a new reason is noted, and only a return after a problem is news.
TEST(LoggingSerialPort, NotesTheDevicesStateChangesOnce) {
  RecordingPort line;
  MemorySink sink;
  LineLog log(sink);
  LoggingSerialPort port(line, log, [] { return At(0); });
  const char* missing = "/dev/ttyUSB0: no such device";
  // Opening without an earlier problem leaves no note, so the expected list begins with the first
  // failure.
  port.Changed(0, DeviceState::kOpen, "/dev/ttyUSB0");
  port.Changed(0, DeviceState::kCannotOpen, missing);
  port.Changed(0, DeviceState::kCannotOpen, missing);
  port.Changed(0, DeviceState::kCannotOpen, "/dev/ttyUSB0: permission denied");
  port.Changed(0, DeviceState::kOpen, "/dev/ttyUSB0");
  // State is kept for each port: COM1's troubles do not affect COM2, whose loss and failed
  // reopening are two separate notes.
  port.Changed(1, DeviceState::kLost, "/dev/ttyS1: line lost");
  port.Changed(1, DeviceState::kCannotOpen, "/dev/ttyS1: no such device");
  port.Changed(1, DeviceState::kOpen, "/dev/ttyS1");
  // Port 2 is outside the two ports in the log's notes, and its change must leave no line.
  port.Changed(2, DeviceState::kLost, "no such port");
  EXPECT_EQ(Bodies(sink.text), (std::vector<std::string>{
                                   "# COM1 cannot be opened: /dev/ttyUSB0: no such device",
                                   "# COM1 cannot be opened: /dev/ttyUSB0: permission denied",
                                   "# COM1 back: /dev/ttyUSB0",
                                   "# COM2 lost: /dev/ttyS1: line lost",
                                   "# COM2 cannot be opened: /dev/ttyS1: no such device",
                                   "# COM2 back: /dev/ttyS1",
                               }));
}

// Over the real device on a pseudo-terminal: bytes sent while the device is missing or lost
// never appear as sent; the log notes why it could not be opened, its return and its loss.
TEST(LoggingSerialPort, OverTheRealDeviceLogsOnlyWhatItTookAndHowItFared) {
  std::string pattern = (std::filesystem::temp_directory_path() / "korax-log-XXXXXX").string();
  // mkdtemp writes the final name into the string it is given, which is why pattern is a
  // modifiable local.
  const std::filesystem::path dir = ::mkdtemp(pattern.data());
  const std::filesystem::path link = dir / "ttyDRIVE";
  MemorySink sink;
  LineLog log(sink);
  TermiosSerialPort device({link.string(), ""});
  LoggingSerialPort port(device, log);
  device.set_watcher(&port);
  struct CleanUp {  // the device may still write while it closes: not to a watcher gone
    TermiosSerialPort& device;
    const std::filesystem::path& dir;
    // clean_up is declared last and so destroyed first, also when an ASSERT leaves the test early.
    // The watcher is therefore unhooked while port and log still exist.
    ~CleanUp() {
      device.set_watcher(nullptr);
      std::error_code error;
      std::filesystem::remove_all(dir, error);
    }
  } clean_up{device, dir};
  auto send = [&](const std::string& text) {
    for (char c : text) {
      while ((port.PortStatus(0) & kTransmitterFree) == 0) usleep(1000);
      port.PortSend(0, static_cast<std::uint8_t>(c));
    }
  };
  // Polls for up to 300 rounds of 10 ms, about 3 s, and returns early once the port has, or no
  // longer has, a problem as asked.
  auto wait_for = [&](bool problem) {
    for (int i = 0; i < 300 && (port.Problem(0) != nullptr) != problem; ++i) {
      port.PortStatus(0);
      usleep(10'000);
    }
    return (port.Problem(0) != nullptr) == problem;
  };

  // The failed opening is reported from within this call, before the decorator notes the settings;
  // hence the order of the first two expected lines.
  port.PortInit(0, k9600Bps);  // nothing at the link yet
  send("#00\r");
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // The link makes the device appear under the path it was given. ttyname needs the slave still
  // open, so closing it comes after.
  std::filesystem::create_symlink(ttyname(slave), link);
  close(slave);
  ASSERT_TRUE(wait_for(false)) << "the device did not come";
  send("#01\r");
  // Closing the master hangs up the terminal, which the device sees as a lost line.
  close(master);
  ASSERT_TRUE(wait_for(true)) << "the loss was not noticed";
  send("#02\r");
  log.Finish();

  EXPECT_EQ(Bodies(sink.text), (std::vector<std::string>{
                                   "# COM1 cannot be opened: " + link.string() + ": no such device",
                                   "# COM1 9600 bps",
                                   "# COM1 back: " + link.string(),
                                   "> #01<CR>",
                                   "# COM1 lost: " + link.string() + ": line lost",
                               }));
}

TEST(LogFile, AppendsToWhatIsThereAndNamesWhatCannotBeOpened) {
  const testing::ScratchDir scratch("korax-log");
  const std::filesystem::path& dir = scratch.path();
  const std::string path = (dir / "line.log").string();
  { std::ofstream(path) << "earlier session\n"; }
  {
    std::string error;
    auto file = LogFile::Open(path, &error);
    ASSERT_NE(file, nullptr) << error;
    // Declared after file and so destroyed before it: the log can still write while the file is
    // open, and both are gone before the text is read back.
    LineLog log(*file);
    log.Note("next session", At(0));
  }
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 2U) << text;
  EXPECT_EQ(lines[0], "earlier session");
  EXPECT_EQ(lines[1].substr(kLogStampChars), " # next session");

  std::string error;
  // A missing parent directory is an error and is not created.
  EXPECT_EQ(LogFile::Open((dir / "missing" / "line.log").string(), &error), nullptr);
  EXPECT_EQ(error, (dir / "missing" / "line.log").string() + ": No such file or directory");
  EXPECT_EQ(LogFile::Open(dir.string(), &error), nullptr);
  EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
}

}  // namespace
}  // namespace korax
