// A serial device that cannot be used is shown on row 6, at start-up and while the loop runs.
#include "terminal/line_watch.hpp"

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "console/keys.hpp"
#include "terminal_rig.hpp"

namespace korax {
namespace {

using testing::Ms;
using testing::Padded;
using testing::Rig;
using testing::Row;
using testing::ScriptedPeer;

// The rig's port with a device problem that holds from `lost_ns` until `back_ns`.
class FlakyPort : public SerialPort {
 public:
  FlakyPort(testing::FakeSerialPort& port, testing::VirtualTime& time) : port_(port), time_(time) {}
  void PortInit(int p, LineSettings s) override { port_.PortInit(p, s); }
  void PortSend(int p, std::uint8_t b) override { port_.PortSend(p, b); }
  std::uint16_t PortReceive(int p) override { return port_.PortReceive(p); }
  std::uint16_t PortStatus(int p) override { return port_.PortStatus(p); }
  const char* Problem(int) override {
    const std::int64_t now = time_.now_ns();
    return now >= lost_ns && now < back_ns ? problem : nullptr;
  }
  std::uint32_t Losses(int) override { return lost_ns > 0 && time_.now_ns() >= lost_ns ? 1 : 0; }
  std::int64_t lost_ns = 0;
  std::int64_t back_ns = 0;
  const char* problem = "/dev/ttyUSB0: no such device";

 private:
  testing::FakeSerialPort& port_;
  testing::VirtualTime& time_;
};

struct Outcome {
  std::string row6_at_end;
  Place cursor;
};

Outcome RunWithProblem(std::int64_t lost_ns, std::int64_t back_ns, const char* problem = nullptr) {
  ScriptedPeer peer;
  Rig rig(&peer);
  FlakyPort port(rig.port, rig.time);
  port.lost_ns = lost_ns;
  port.back_ns = back_ns;
  if (problem != nullptr) port.problem = problem;
  Korax k(Platform{port, rig.clock, rig.keys, rig.display, rig.printer, rig.waiter, rig.files});
  ConnectKeyboard(k);
  Outcome out;
  // Keys at 1 s and 3 s give the loop passes while the device is gone and after it is back.
  rig.keys.Enter().Enter().At(testing::kNsPerSecond).Key(keys::kUp);
  rig.keys.At(2 * testing::kNsPerSecond).Key(keys::kDown);
  rig.keys.At(3 * testing::kNsPerSecond).Key(keys::kUp);
  try {
    AskPortAndDrawScreen(k);
    TerminalLoop(k);
  } catch (const testing::ScriptDone&) {
  }
  out.row6_at_end = Row(k.screen, 6, 20, 61);
  out.cursor = k.screen.HardwareCursor();
  return out;
}

TEST(LineWatch, AProblemAtStartUpReplacesTheConfirmation) {
  const Outcome out = RunWithProblem(0, 10 * testing::kNsPerSecond);
  EXPECT_EQ(out.row6_at_end, Padded("/dev/ttyUSB0: no such device").substr(0, 61));
}

// The device's path is Linux text: shown in PC letters, at start-up and when the line is lost.
TEST(LineWatch, ADevicePathIsShownInPcLetters) {
  constexpr const char* kProblem = "/dev/serial/by-id/usb-M\xc3\xbcller_\xe2\x82\xac-if00: gone";
  const std::string shown = "/dev/serial/by-id/usb-M\x81ller_?-if00: gone";
  for (const std::int64_t lost : {std::int64_t{0}, Ms(1500)}) {
    const Outcome out = RunWithProblem(lost, 10 * testing::kNsPerSecond, kProblem);
    EXPECT_EQ(out.row6_at_end, Padded(shown).substr(0, 61)) << lost;
  }
}

TEST(LineWatch, ALostLineAndItsReturnAreShown) {
  struct Case {
    std::int64_t lost, back;
    std::string row6;
  } cases[] = {
      {Ms(1500), 10 * testing::kNsPerSecond, "/dev/ttyUSB0: no such device"},
      {Ms(1500), Ms(2500), "Serial line is back."},
      // Lost and back between two passes, as while a tool has the screen.
      {Ms(1500), Ms(1600), "Serial line is back."},
      {20 * testing::kNsPerSecond, 30 * testing::kNsPerSecond,
       "Initialization is finished !  1200,n,8,1"},
  };
  for (const Case& c : cases) {
    const Outcome out = RunWithProblem(c.lost, c.back);
    EXPECT_EQ(out.row6_at_end, Padded(c.row6).substr(0, 61)) << c.row6;
    EXPECT_EQ(out.cursor, (Place{40, 8})) << c.row6;
  }
}

// A stable name is long: what does not fit on row 6 goes from its front, so the reason stays,
// at start-up and when the line is lost.
TEST(LineWatch, ALongDeviceNameGivesWayToTheReason) {
  const char* problem =
      "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K-if00-port0: in use by another program";
  const std::string shown = "...FT232R_USB_UART_A10K-if00-port0: in use by another program";
  for (const std::int64_t lost : {std::int64_t{0}, Ms(1500)}) {
    const Outcome out = RunWithProblem(lost, 10 * testing::kNsPerSecond, problem);
    EXPECT_EQ(out.row6_at_end, shown) << lost;
    EXPECT_EQ(out.cursor, (Place{40, 8})) << lost;
  }
}

// A send that a loss cut short is reported in place of the loss notice, once; the line's
// next change is shown as usual.
TEST(LineWatch, ACutSendIsShownInPlaceOfTheLossNotice) {
  const std::string report = Padded("Line lost: parameters not sent whole!").substr(0, 61);
  for (const bool back_before_the_look : {false, true}) {
    SCOPED_TRACE(back_before_the_look ? "back before the look" : "still lost at the look");
    ScriptedPeer peer;
    Rig rig(&peer);
    FlakyPort port(rig.port, rig.time);
    port.lost_ns = Ms(100);
    port.back_ns = Ms(200);
    Korax k(Platform{port, rig.clock, rig.keys, rig.display, rig.printer, rig.waiter, rig.files});
    ConnectKeyboard(k);
    LineWatch watch(k);
    rig.time.AdvanceTo(back_before_the_look ? Ms(250) : Ms(150));
    k.messages.line_loss = "Line lost: parameters not sent whole!";
    watch.Check(k);
    EXPECT_EQ(Row(k.screen, 6, 20, 61), report);
    EXPECT_EQ(k.messages.line_loss, nullptr);
    rig.time.AdvanceTo(Ms(300));
    watch.Check(k);
    EXPECT_EQ(Row(k.screen, 6, 20, 61),
              back_before_the_look ? report : Padded("Serial line is back.").substr(0, 61));
  }
}

}  // namespace
}  // namespace korax
