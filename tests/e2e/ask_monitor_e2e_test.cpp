// korax ask and korax monitor of the real korax against telk-sim on a pseudo-terminal: answers
// and writes, a drive of a bus by its axis name, a silent drive; the monitor's rows of several
// commands, its JSON lines, a stream it stops, and a line lost and back in the middle of a run.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "e2e/command_process.hpp"

namespace korax::e2e {
namespace {

TEST(AskEndToEnd, TheDrivesAnswersAndItsWrites) {
  const ScratchDir dir("ask");
  auto drive = Drive();
  ASSERT_NE(drive, nullptr);
  Ran r =
      Korax(dir.path(), On(*drive, {"ask", "#07", "!stat", "#07=2999", "#07", "#07=abcdefghijkl"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3000\n0000000000100001\n\n2999\n?E02\n");
  EXPECT_EQ(r.err, "");
  r = Korax(dir.path(), On(*drive, {"ask", "#07", "#mode", "--json"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\n  \"command\": \"ask\",\n  \"axis\": null,\n  \"answers\": [\n    {\n"
            "      \"command\": \"#07\",\n      \"answer\": \"2999\"\n    },\n    {\n"
            "      \"command\": \"#mode\",\n      \"answer\": \"POSITION\"\n    }\n  ]\n}\n");
}

TEST(AskEndToEnd, OneDriveOfABusOrASilentOne) {
  const ScratchDir dir("ask-bus");
  auto bus = Drive({"--bus", "1,2"});
  ASSERT_NE(bus, nullptr);
  Ran r = Korax(dir.path(), On(*bus, {"ask", "#33", "--axis", "2"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2\n");
  // Both drives answer what is addressed to none: out of step, nothing printed.
  r = Korax(dir.path(), On(*bus, {"ask", "#33"}));
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("korax: out of step with the drive: ", 0), 0U) << r.err;

  auto silent = Drive({"--fault", "silent"});
  ASSERT_NE(silent, nullptr);
  r = Korax(dir.path(), On(*silent, {"ask", "#07", "--timeout", "0.3"}));
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "korax: the drive did not answer '#07' within 0.3 s\n");
  EXPECT_EQ(r.out, "");
}

// Waits (at most 20 s) until `done`, calling `between` meanwhile.
bool WaitFor(
    const std::function<bool()>& done, const std::function<void()>& between = [] {}) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    between();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(MonitorEndToEnd, SeveralCommandsARowAsJsonLines) {
  const ScratchDir dir("monitor-json");
  auto drive = Drive();
  ASSERT_NE(drive, nullptr);
  const Ran r =
      Korax(dir.path(),
            On(*drive, {"monitor", "#07", "!stat", "--every", "200", "--for", "0.9", "--json"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 3U) << r.out;
  for (const std::string& line : lines) {
    const nlohmann::json row = nlohmann::json::parse(line);
    EXPECT_EQ(row["answers"],
              nlohmann::json::parse(R"([{"command":"#07","answer":"3000","value":3000},)"
                                    R"({"command":"!stat","answer":"0000000000100001",)"
                                    R"("value":null}])"))
        << line;
  }
}

// Stopped by SIGTERM, the monitor still ends the stream it started: the next command finds the
// line at rest.
TEST(MonitorEndToEnd, AStreamItStartedEndsWithItWhateverStopsIt) {
  const ScratchDir dir("monitor-stream");
  auto drive = Drive();
  ASSERT_NE(drive, nullptr);
  Command monitor(dir.path(), On(*drive, {"monitor", "MON", "--listen"}), "monitor");
  ASSERT_TRUE(WaitFor([&] { return Lines(ReadWholeFile(dir.path() / "monitor.out")).size() > 4; }));
  kill(monitor.pid(), SIGTERM);
  const Ran stopped = monitor.Wait();
  EXPECT_EQ(stopped.status, 143) << stopped.err;
  EXPECT_EQ(stopped.err,
            "korax: monitor: the drive's stream stopped (a line sent to it)\n"
            "korax: stopped by SIGTERM\n");
  const Ran r = Korax(dir.path(), On(*drive, {"ask", "#07"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3000\n");
}

// The device goes away in the middle of a run and comes back on a new pseudo-terminal behind
// the same name: a gap in the rows, then rows again.
TEST(MonitorEndToEnd, ALineLostIsAGapAndTheRowsGoOnWhenItIsBack) {
  const ScratchDir dir("monitor-lost");
  PtyDrive drive(dir.path() / "ttyDRIVE");
  ASSERT_TRUE(drive.Open());
  Command monitor(dir.path(), {"monitor", "#42", "--every", "100", "--com1", "ttyDRIVE"},
                  "monitor");
  const auto out = [&] { return ReadWholeFile(dir.path() / "monitor.out"); };
  const auto serve = [&] { drive.Serve(); };
  ASSERT_TRUE(WaitFor([&] { return Lines(out()).size() > 2; }, serve)) << out();
  drive.Close();
  ASSERT_TRUE(WaitFor([&] { return out().find(",[line lost: ") != std::string::npos; })) << out();
  ASSERT_TRUE(drive.Open());
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::string text = out();
        const std::size_t back = text.find(",[line back],\n");
        return back != std::string::npos && text.find("Z,542,542\n", back) != std::string::npos;
      },
      serve))
      << out();
  kill(monitor.pid(), SIGTERM);
  const Ran r = monitor.Wait();
  EXPECT_EQ(r.status, 143) << r.err;
  EXPECT_NE(r.err.find("korax: monitor: the line was lost (ttyDRIVE: "), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("korax: monitor: the line is back\n"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace korax::e2e
