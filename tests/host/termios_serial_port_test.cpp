// The termios serial port over real pseudo-terminals: bytes both ways, line-rate pacing,
// settings, exclusive use, and devices that are missing, vanish and come back.
#include "host/termios_serial_port.hpp"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/serial.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "faults/in_child.hpp"
#include "host/monotonic_clock.hpp"
#include "support/scratch_dir.hpp"

namespace korax {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A pseudo-terminal pair: the test holds the master, the port opens the slave by its name.
struct Pty {
  Pty() {
    int slave = -1;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    name = ttyname(slave);
    close(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() { CloseMaster(); }
  void CloseMaster() {
    if (master >= 0) close(master);
    master = -1;
  }
  // Reads what the PC sent until `count` bytes came or a second passed.
  std::string Read(std::size_t count) const {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + 1s;
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
      pollfd p{master, POLLIN, 0};
      poll(&p, 1, 20);
      char buf[256];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  void Write(const std::string& bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int master = -1;
  std::string name;
};

// Sends as the drive exchange does: each byte once the transmitter is free.
void SendLine(TermiosSerialPort& port, const std::string& text) {
  for (char c : text) {
    const auto end = std::chrono::steady_clock::now() + 2s;
    while ((port.PortStatus(0) & kTransmitterFree) == 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), end) << "transmitter never freed";
      std::this_thread::sleep_for(1ms);
    }
    port.PortSend(0, static_cast<std::uint8_t>(c));
  }
}

// Receives until `count` bytes or two seconds; each result must be a clean byte.
std::string ReceiveBytes(TermiosSerialPort& port, std::size_t count) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + 2s;
  while (got.size() < count && std::chrono::steady_clock::now() < end) {
    if ((port.PortStatus(0) & kDataReady) == 0) {
      std::this_thread::sleep_for(1ms);
      continue;
    }
    const std::uint16_t word = port.PortReceive(0);
    EXPECT_EQ(word >> 8, 0) << "a clean byte has a zero high byte";
    got.push_back(static_cast<char>(word & 0xFF));
  }
  return got;
}

TEST(SerialDevice, BytesGoBothWaysInOrder) {
  Pty pty;
  TermiosSerialPort port({pty.name, ""});
  port.PortInit(0, k9600Bps);
  EXPECT_EQ(port.Problem(0), nullptr);

  SendLine(port, "#00\r#01=250\r");
  EXPECT_EQ(pty.Read(12), "#00\r#01=250\r");

  pty.Write("250\r\n-7\r");
  EXPECT_EQ(ReceiveBytes(port, 8), "250\r\n-7\r");
  EXPECT_EQ(port.PortStatus(0) & kDataReady, 0);
}

// The waiter's poll stands for a look at the line: a byte it saw is there at the next status
// read, with no wait for the next look of the port's own.
TEST(SerialDevice, AByteThePollSawIsReadyAtTheNextStatusRead) {
  Pty pty;
  TermiosSerialPort port({pty.name, ""});
  port.PortInit(0, k9600Bps);
  const PortWakeup w = port.Wakeup(0, MonotonicNowNs());
  ASSERT_GE(w.fd, 0);
  port.NotePolled(0, w.events, 0);  // a poll that saw nothing
  pty.Write("7\r");
  pollfd p{w.fd, w.events, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  port.NotePolled(0, p.events, p.revents);
  ASSERT_NE(port.PortStatus(0) & kDataReady, 0);
  EXPECT_EQ(port.PortReceive(0), '7');
  ASSERT_NE(port.PortStatus(0) & kDataReady, 0);
  EXPECT_EQ(port.PortReceive(0), '\r');
}

TEST(SerialDevice, PortInitSetsRawEightNoneOneAtEachRate) {
  struct Case {
    LineSettings settings;
    speed_t speed;
  };
  Pty pty;
  TermiosSerialPort port({pty.name, ""});
  for (const Case& c : {Case{k9600Bps, B9600}, Case{k4800Bps, B4800}, Case{k1200Bps, B1200}}) {
    port.PortInit(0, c.settings);
    termios tio{};
    ASSERT_EQ(tcgetattr(pty.master, &tio), 0);  // a pty pair shares the slave's settings
    EXPECT_EQ(cfgetospeed(&tio), c.speed) << int{c.settings};
    EXPECT_EQ(cfgetispeed(&tio), c.speed) << int{c.settings};
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0U);
    EXPECT_NE(tio.c_cflag & CLOCAL, 0U);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0U);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0U);
    EXPECT_EQ(tio.c_oflag & OPOST, 0U);
  }
  // Bytes that a cooked line would change (CR, ^C, ^S, DEL) go through untouched both ways.
  const std::string raw = "\r\n\x03\x11\x13\x7f\x1a";
  SendLine(port, raw);
  EXPECT_EQ(pty.Read(raw.size()), raw);
  pty.Write(raw);
  EXPECT_EQ(ReceiveBytes(port, raw.size()), raw);
}

// While an answer is collected the device hands over whole lines. Every byte value still comes
// through unchanged and in order (the editing and signal characters of a cooked line too),
// bytes with no line end behind them come once the hold has passed, and when the collection
// has ended the device goes back to byte by byte.
TEST(SerialDevice, WholeLinesWhileCollectingKeepEveryByte) {
  Pty pty;
  TermiosSerialPort port({pty.name, ""});
  port.PortInit(0, k9600Bps);
  port.CollectingAnswer(0, true);
  termios tio{};
  ASSERT_EQ(tcgetattr(pty.master, &tio), 0);
  EXPECT_NE(tio.c_lflag & ICANON, 0U) << "whole lines while collecting";
  EXPECT_EQ(tio.c_lflag & (ECHO | ISIG | IEXTEN), 0U);

  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  bytes += "\r\x7f\x15\x04 no line end";
  pty.Write(bytes);
  EXPECT_EQ(ReceiveBytes(port, bytes.size()), bytes);

  port.CollectingAnswer(0, false);
  const auto end = std::chrono::steady_clock::now() + 1s;
  while ((tio.c_lflag & ICANON) != 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(5ms);
    port.PortStatus(0);
    ASSERT_EQ(tcgetattr(pty.master, &tio), 0);
  }
  EXPECT_EQ(tio.c_lflag & ICANON, 0U) << "byte by byte again after the hold";
  pty.Write("7");
  EXPECT_EQ(ReceiveBytes(port, 1), "7");

  // A new bit rate is set byte by byte, whatever the collection left.
  port.CollectingAnswer(0, true);
  port.PortInit(0, k4800Bps);
  ASSERT_EQ(tcgetattr(pty.master, &tio), 0);
  EXPECT_EQ(tio.c_lflag & ICANON, 0U);
  EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B4800));
}

TEST(SerialDevice, TransmitterIsPacedAtTheLineRate) {
  Pty pty;
  TermiosSerialPort port({pty.name, ""});
  port.PortInit(0, k1200Bps);  // 8.3 ms a byte
  ASSERT_EQ(port.PortStatus(0) & kTransmitterFree, kTransmitterFree);

  // The first byte goes straight into the shift register; the second waits in the holding one.
  port.PortSend(0, 'A');
  EXPECT_EQ(port.PortStatus(0) & kTransmitterFree, kHoldingEmpty);
  port.PortSend(0, 'B');
  EXPECT_EQ(port.PortStatus(0) & kTransmitterFree, 0);
  std::this_thread::sleep_for(40ms);  // well past both byte times
  EXPECT_EQ(port.PortStatus(0) & kTransmitterFree, kTransmitterFree);
  EXPECT_EQ(pty.Read(2), "AB");

  // Twelve sends in a row cannot finish faster than the line carries ten of them.
  const std::int64_t start = MonotonicNowNs();
  for (char c : std::string("0123456789AB")) port.PortSend(0, static_cast<std::uint8_t>(c));
  const std::int64_t elapsed_ms = (MonotonicNowNs() - start) / 1'000'000;
  EXPECT_GE(elapsed_ms, 80);
  EXPECT_LT(elapsed_ms, 1000);
  EXPECT_EQ(pty.Read(12), "0123456789AB");

  // The waiter is told when the transmitter changes next, and nothing once the line is idle.
  port.PortSend(0, 'C');
  const PortWakeup busy = port.Wakeup(0, MonotonicNowNs());
  ASSERT_TRUE(busy.at_ns.has_value());
  EXPECT_GT(*busy.at_ns, MonotonicNowNs());
  std::this_thread::sleep_for(40ms);
  port.Service();
  const PortWakeup idle = port.Wakeup(0, MonotonicNowNs());
  EXPECT_FALSE(idle.at_ns.has_value());
  EXPECT_EQ(idle.fd >= 0, true);
  EXPECT_NE(idle.events & POLLIN, 0);

  // A sleep that begins after the change the program last saw coming is due at once, not
  // without end; once a wait has ended, the change counts as seen.
  port.PortSend(0, 'D');
  EXPECT_EQ(port.PortStatus(0) & kShiftEmpty, 0);
  std::this_thread::sleep_for(40ms);  // the program is slow to go to sleep
  const PortWakeup late = port.Wakeup(0, MonotonicNowNs());
  ASSERT_TRUE(late.at_ns.has_value());
  EXPECT_LE(*late.at_ns, MonotonicNowNs());
  port.Service();
  EXPECT_FALSE(port.Wakeup(0, MonotonicNowNs()).at_ns.has_value());
  EXPECT_EQ(pty.Read(2), "CD");
}

TEST(SerialDevice, ReceiveQueueIsBoundedAndLosesNothing) {
  Pty pty;
  TermiosSerialPort port({pty.name, ""});
  port.PortInit(0, k9600Bps);
  // More than the queue holds, fed as the kernel takes it, so the queue fills and wraps.
  std::string sent;
  for (int i = 0; i < 10000; ++i) sent.push_back(static_cast<char>('a' + i % 26));
  std::string got;
  std::size_t written = 0;
  bool saw_full_queue = false;
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (got.size() < sent.size() && std::chrono::steady_clock::now() < end) {
    if (written < sent.size()) {
      const ssize_t n = write(pty.master, sent.data() + written, sent.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
    }
    port.Service();
    if ((port.Wakeup(0, MonotonicNowNs()).events & POLLIN) == 0) saw_full_queue = true;
    // Take a little at a time so the queue stays full while the writer is ahead.
    for (int i = 0; i < 700 && (port.PortStatus(0) & kDataReady) != 0; ++i) {
      got.push_back(static_cast<char>(port.PortReceive(0)));
    }
  }
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent) << "bytes lost or out of order";
  EXPECT_TRUE(saw_full_queue) << "a full queue stops asking for input";
}

TEST(SerialDevice, SecondUserOfADeviceGetsAClearProblem) {
  Pty pty;
  TermiosSerialPort first({pty.name, ""});
  first.PortInit(0, k9600Bps);
  ASSERT_EQ(first.Problem(0), nullptr);

  TermiosSerialPort second({pty.name, ""});
  second.PortInit(0, k9600Bps);
  ASSERT_NE(second.Problem(0), nullptr);
  EXPECT_EQ(std::string(second.Problem(0)), pty.name + ": in use by another program");
  EXPECT_EQ(second.PortStatus(0), kTransmitterFree);

  // The first keeps the line to itself.
  pty.Write("ok\r");
  EXPECT_EQ(ReceiveBytes(first, 3), "ok\r");
  second.PortSend(0, 'X');
  SendLine(first, "Y");
  EXPECT_EQ(pty.Read(1), "Y");
}

// A stable name (udev's /dev/serial/by-id link) opens the device it leads to, and the device is
// one device whichever name each user gave: the second is refused, named as it was typed.
TEST(SerialDevice, AStableNameOpensItsDeviceWhoseLockHoldsForEveryName) {
  const testing::ScratchDir dir("korax-serial");
  Pty pty;
  const fs::path by_id = dir.path() / "serial" / "by-id";
  fs::create_directories(by_id);
  const std::string link = (by_id / "usb-FTDI_FT232R_USB_UART_A10K-if00-port0").string();
  fs::create_symlink(pty.name, link);
  struct Case {
    std::string first, second;
  };
  for (const Case& c : {Case{link, pty.name}, Case{pty.name, link}, Case{link, link}}) {
    TermiosSerialPort first({c.first, ""});
    first.PortInit(0, k9600Bps);
    ASSERT_EQ(first.Problem(0), nullptr) << c.first;
    SendLine(first, "#00\r");
    EXPECT_EQ(pty.Read(4), "#00\r") << c.first;

    TermiosSerialPort second({c.second, ""});
    second.PortInit(0, k9600Bps);
    ASSERT_NE(second.Problem(0), nullptr) << c.first << " then " << c.second;
    EXPECT_EQ(std::string(second.Problem(0)), c.second + ": in use by another program");
  }
}

TEST(SerialDevice, UnusableDevicesAreReportedAndActAsADeadLine) {
  const testing::ScratchDir dir("korax-serial");
  const std::string plain_file = (dir.path() / "not-a-tty").string();
  std::FILE* f = std::fopen(plain_file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  struct Case {
    std::string device;
    std::string problem;
  };
  for (const Case& c : {Case{"/dev/korax-no-such-port", "/dev/korax-no-such-port: no such device"},
                        Case{plain_file, plain_file + ": not a serial device"}}) {
    TermiosSerialPort port({c.device, ""});
    port.PortInit(0, k1200Bps);
    ASSERT_NE(port.Problem(0), nullptr) << c.device;
    EXPECT_EQ(std::string(port.Problem(0)), c.problem);
    // A dead line: nothing comes in, the transmitter is always free, sends never wait.
    EXPECT_EQ(port.PortStatus(0), kTransmitterFree);
    const std::int64_t start = MonotonicNowNs();
    for (int i = 0; i < 100; ++i) port.PortSend(0, 'x');
    EXPECT_LT(MonotonicNowNs() - start, 100'000'000);
    EXPECT_EQ(port.PortStatus(0), kTransmitterFree);
    // The waiter polls no descriptor for it, only the retry time.
    const PortWakeup w = port.Wakeup(0, MonotonicNowNs());
    EXPECT_EQ(w.fd, -1);
    ASSERT_TRUE(w.at_ns.has_value());
  }
  // The file was not written to.
  EXPECT_EQ(fs::file_size(plain_file), 0U);
}

// A device the user may not open says how to get the right to: the group whose members may use
// it, named as the system names it (dialout on Debian), when there is one.
TEST(SerialDevice, ADeviceThatMayNotBeOpenedNamesItsGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the device to a group and leave it";
  const group* dialout = getgrnam("dialout");
  if (dialout == nullptr) GTEST_SKIP() << "no group dialout";
  const testing::ScratchDir dir("korax-serial");
  fs::permissions(dir.path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  struct Case {
    const char* name;
    fs::perms mode;
    std::string reason;
  };
  const Case cases[] = {
      {"group",
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
           fs::perms::group_write,
       "permission denied: join group dialout"},
      {"private", fs::perms::owner_read | fs::perms::owner_write, "permission denied"},
  };
  for (const Case& c : cases) {
    const std::string device = (dir.path() / c.name).string();
    std::FILE* f = std::fopen(device.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_EQ(chown(device.c_str(), 0, dialout->gr_gid), 0);
    fs::permissions(device, c.mode);
    const std::string problem = testing::RunInChild(testing::BecomeOrdinaryUser, [&] {
      TermiosSerialPort port({device, ""});
      port.PortInit(0, k1200Bps);
      return std::string(port.Problem(0) != nullptr ? port.Problem(0) : "opened");
    });
    EXPECT_EQ(problem, device + ": " + c.reason) << c.name;
  }
}

// The device is reached through a link, so the test can make it vanish and come back as a new
// pseudo-terminal, as a USB adapter that is pulled and plugged in again.
TEST(SerialDevice, LostDeviceIsReportedAndUsedAgainWhenItComesBack) {
  const testing::ScratchDir dir("korax-serial");
  const fs::path link = dir.path() / "ttyUSB0";
  auto first = std::make_unique<Pty>();
  fs::create_symlink(first->name, link);

  TermiosSerialPort port({link.string(), ""});
  port.PortInit(0, k4800Bps);
  ASSERT_EQ(port.Problem(0), nullptr);
  SendLine(port, "A\r");
  EXPECT_EQ(first->Read(2), "A\r");

  first->CloseMaster();  // the adapter is pulled
  const auto end = std::chrono::steady_clock::now() + 2s;
  while (port.Problem(0) == nullptr && std::chrono::steady_clock::now() < end) {
    port.PortStatus(0);
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_NE(port.Problem(0), nullptr);
  EXPECT_EQ(std::string(port.Problem(0)), link.string() + ": line lost");
  EXPECT_EQ(port.PortStatus(0), kTransmitterFree);
  port.PortSend(0, 'x');  // dropped, no error
  EXPECT_EQ(port.Wakeup(0, MonotonicNowNs()).fd, -1) << "a hung-up descriptor is not polled";

  // Plugged in again: the port opens it by itself, with the bit rate it had.
  Pty second;
  fs::remove(link);
  fs::create_symlink(second.name, link);
  const auto back_by = std::chrono::steady_clock::now() + 3s;
  while (port.Problem(0) != nullptr && std::chrono::steady_clock::now() < back_by) {
    port.PortStatus(0);
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(port.Problem(0), nullptr);
  termios tio{};
  ASSERT_EQ(tcgetattr(second.master, &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B4800));
  SendLine(port, "B\r");
  EXPECT_EQ(second.Read(2), "B\r");
  second.Write("7\r");
  EXPECT_EQ(ReceiveBytes(port, 2), "7\r");
}

TEST(SerialDevice, ClosingLetsTheLastBytesGoAndGivesTheDeviceItsSettingsBack) {
  Pty pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.master, &before), 0);
  cfsetospeed(&before, B38400);
  cfsetispeed(&before, B38400);
  ASSERT_EQ(tcsetattr(pty.master, TCSANOW, &before), 0);
  {
    TermiosSerialPort port({pty.name, ""});
    port.PortInit(0, k1200Bps);
    for (char c : std::string("BL\r")) port.PortSend(0, static_cast<std::uint8_t>(c));
  }  // closed while the last byte is still on the modelled line
  EXPECT_EQ(pty.Read(3), "BL\r");
  termios after{};
  ASSERT_EQ(tcgetattr(pty.master, &after), 0);
  EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B38400));
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

// Needs a real port (a UART or a USB adapter), named by KORAX_TEST_SERIAL_DEVICE; pseudo-
// terminals have no such flag. The driver is asked to hand bytes over at once while korax has
// the device, and the flag is as the user left it afterwards.
TEST(SerialDevice, ARealDeviceHandsBytesOverAtOnceWhileOpenAndIsLeftAsItWas) {
  const char* device = std::getenv("KORAX_TEST_SERIAL_DEVICE");
  if (device == nullptr || *device == '\0') GTEST_SKIP() << "KORAX_TEST_SERIAL_DEVICE not set";
  // Opened before korax takes the device for itself.
  const int watch = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(watch, 0) << device;
  auto low_latency = [watch] {
    serial_struct info{};
    EXPECT_EQ(ioctl(watch, TIOCGSERIAL, &info), 0);
    return (info.flags & ASYNC_LOW_LATENCY) != 0;
  };
  const bool before = low_latency();
  {
    TermiosSerialPort port({device, ""});
    port.PortInit(0, k9600Bps);
    ASSERT_EQ(port.Problem(0), nullptr);
    EXPECT_TRUE(low_latency());
  }
  EXPECT_EQ(low_latency(), before);
  close(watch);
}

TEST(SerialDevice, PortsOpenOnFirstUseAndOnlyTheirOwnDevice) {
  Pty com1;
  Pty com2;
  TermiosSerialPort port({com1.name, com2.name});
  // Nothing is opened until a port is used, so a second KORAX on COM2 is not locked out.
  TermiosSerialPort other({com2.name, ""});
  other.PortInit(0, k9600Bps);
  EXPECT_EQ(other.Problem(0), nullptr);

  port.PortInit(0, k9600Bps);
  EXPECT_EQ(port.Problem(0), nullptr);
  EXPECT_EQ(port.Wakeup(1, MonotonicNowNs()).fd, -1);
  EXPECT_FALSE(port.Wakeup(1, MonotonicNowNs()).at_ns.has_value());
  EXPECT_STREQ(port.Problem(5), "no such port");
  EXPECT_EQ(port.PortStatus(-1), kTransmitterFree);
}

}  // namespace
}  // namespace korax
