// korax ask over the fakes: each command sent as the terminal sends a line, each answer on a
// line of its own or as JSON pairs, all of it one whole read; time-outs and a line out of step
// end it with status 4 and nothing printed.
#include <gtest/gtest.h>

#include "cli/cli_rig.hpp"

namespace korax::testing {
namespace {

TEST(Ask, EachAnswerOnALineOfItsOwn) {
  CliRig t;
  EXPECT_EQ(t.Run({"ask", "#07", "#tpos", "!stat", "#mode"}), 0) << t.io.err;
  // A bit register's answer is its string of bits, as the drive sent it.
  EXPECT_EQ(t.io.out, "3000\n125000\n0000000000100001\nPOSITION\n");
  EXPECT_EQ(t.io.err, "");
  EXPECT_EQ(t.Sent(), "\r#07\r#tpos\r!stat\r#mode\r") << "the line brought to rest first";

  CliRig json;
  EXPECT_EQ(json.Run({"ask", "#07", "#07=2999", "--json"}), 0) << json.io.err;
  ExpectGolden("ask.json", json.io.out);
}

// A write is answered only when the drive refuses it: no answer is waited for, and a refusal
// that comes is the write's answer, not a line out of step.
TEST(Ask, AWriteAwaitsNoAnswerAndARefusalIsItsAnswer) {
  CliRig t;
  EXPECT_EQ(t.Run({"ask", "#07=2999", "#07", "#07=123456789012", "#DTPT=05", "*DTPT"}), 0)
      << t.io.err;
  EXPECT_EQ(t.io.out, "\n2999\n?E02\n\n" + t.rig.drive.values().table[5] + "\n");
  EXPECT_EQ(t.rig.drive.values().parameters[7], "2999");
  EXPECT_LT(t.rig.time.now_ns(), Ms(2000)) << "no answer limit (3 s) waited out";
}

// The terminal's bit-rate commands switch both ends, the PC's once the command's last bit
// has left; what follows goes at the new rate.
TEST(Ask, ABitRateCommandSwitchesBothEnds) {
  CliRig t;
  EXPECT_EQ(t.Run({"ask", "bh", "#07"}), 0) << t.io.err;
  EXPECT_EQ(t.io.out, "\n3000\n");
  EXPECT_EQ(t.io.err,
            "korax: the line is at 9600 bps now, on both ends: --bps 9600 for the "
            "next command\n");
  EXPECT_EQ(t.rig.port.inits(), (std::vector<LineSettings>{k1200Bps, k9600Bps}));
}

TEST(Ask, ATimeOutOrALineOutOfStepPrintsNothing) {
  struct Case {
    const char* label;
    std::function<void(ScriptedPeer&)> script;
    std::vector<std::string> args;
    std::string err;
  };
  const std::string causes =
      " (another drive answering (use --axis), an echo, a line the drive sent unasked, a stream "
      "left on, or noise?); no answer printed\n";
  const std::vector<Case> cases = {
      {"a command not answered",
       [](ScriptedPeer& p) { p.Answer("#07", "3000\r"); },
       {"ask", "#07", "#08", "--timeout", "1"},
       "korax: the drive did not answer '#08' within 1 s\n"},
      {"an answer without its CR",
       [](ScriptedPeer& p) { p.Answer("#07", "30"); },
       {"ask", "#07", "--timeout", "0.5"},
       "korax: the drive did not answer '#07' within 0.5 s\n"},
      {"two answers to one question",
       [](ScriptedPeer& p) {
         p.Answer("#07", "3000\r3000\r");
         p.Answer("#08", "1\r");
       },
       {"ask", "#07", "#08"},
       "korax: out of step with the drive: bytes came after the answer to '#08', the last one "
       "asked" +
           causes},
      {"a line after the last answer",
       [](ScriptedPeer& p) { p.Answer("#07", "3000\rALARM 7\r"); },
       {"ask", "#07"},
       "korax: out of step with the drive: bytes came after the answer to '#07', the last one "
       "asked" +
           causes},
  };
  for (const Case& c : cases) {
    ScriptedPeer peer;
    c.script(peer);
    CliRig t(&peer);
    EXPECT_EQ(t.Run(c.args), 4) << c.label;
    EXPECT_EQ(t.io.err, c.err) << c.label;
    EXPECT_EQ(t.io.out, "") << c.label;
  }
}

}  // namespace
}  // namespace korax::testing
