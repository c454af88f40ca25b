// korax ask and korax monitor of the real korax against telk-sim on a pseudo-terminal: answers
// and writes, a drive of a bus by its axis name, a silent drive; the monitor's rows of several
// commands, its JSON lines, a stream it stops, and a line lost and back in the middle of a run.
#include <gtest/gtest.h>

#include <string>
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

}  // namespace
}  // namespace korax::e2e
