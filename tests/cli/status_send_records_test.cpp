// korax status, send and records over the fakes: what is printed and written, and
// what goes on the line.
#include <gtest/gtest.h>

#include <stdexcept>

#include "cli/cli_rig.hpp"
#include "cli/progress_line.hpp"

namespace korax::testing {
namespace {

TEST(Status, TheFifteenItemsDecoded) {
  CliRig t;
  t.rig.drive.values().status[0] = "1000000000000001";
  t.rig.drive.values().status[3] = "01";  // not 16 bits: shown as it came
  t.rig.drive.values().status[10] = "-12";
  EXPECT_EQ(t.Run({"status"}), 0) << t.io.err;
  EXPECT_EQ(t.io.out,
            "#INST(bit): 1000000000000001  0x8001  bits 0 15\n"
            "#OUST(bit): 0000000000000101  0x0005  bits 0 2\n"
            "#STAT(bit): 0000000000100001  0x0021  bits 0 5\n"
            "#ALST(bit): 01\n"
            "#ISMI(bit): 0000000011111111  0x00FF  bits 0 1 2 3 4 5 6 7\n"
            "#ONMI(bit): 0000000000010011  0x0013  bits 0 1 4\n"
            "#OFMI(bit): 0000000000000000  0x0000  no bit set\n"
            "#ONMO(bit): 0000000000000101  0x0005  bits 0 2\n"
            "#OFMO(bit): 0000000000000000  0x0000  no bit set\n"
            "#KENC(dec): 125000\n"
            "#KREF(dec): -12\n"
            "#TPOS(dec): 125000\n"
            "#TVEL(dec): 0\n"
            "#KACC(dec): 0\n"
            "MODE      : POSITION\n");
  EXPECT_EQ(t.Sent(),
            "\r!inst\r!oust\r!stat\r!alst\r!ismi\r!onmi\r!ofmi\r!onmo\r!ofmo\r#kenc\r#kref\r"
            "#tpos\r#tvel\r#kacc\r#mode\r");
}

TEST(Status, GoldenJsonAndASilentDrive) {
  CliRig t;
  EXPECT_EQ(t.Run({"status", "--json"}), 0) << t.io.err;
  ExpectGolden("status.json", t.io.out);

  CliRig silent;
  silent.rig.drive.set_fault(sim::Fault::kSilent);
  // The first unanswered item ends the command, and no partial list is printed.
  EXPECT_EQ(silent.Run({"status"}), 4);
  EXPECT_EQ(silent.io.err, "korax: the drive did not answer the status item INST within 3 s\n");
  EXPECT_EQ(silent.io.out, "");
}

TEST(Send, AWholeFileWithTheDrivesInterruptions) {
  // The drive answers the second and the fourth line with an error.
  ScriptedPeer peer;
  peer.Answer("B", "?E01\r");
  peer.Answer("D", "?E01\r");
  CliRig t(&peer);
  t.Write("job.txt", "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG");
  EXPECT_EQ(t.Run({"send", "job.txt"}), 1) << t.io.err;
  EXPECT_EQ(t.Sent(), "\rA\rB\rC\rD\rE\rF\rG\r");  // the last line ended too
  // Each report is counted with the lines handed to the line before it, as F6 counts them:
  // B's answer comes while C's CR is out.
  EXPECT_EQ(t.io.out, "E-S at line 3\nE-S at line 5\n");
  EXPECT_EQ(t.Read("TELK.ERR"), "E-S at line 3\r\nE-S at line 5\r\n");

  CliRig quiet;
  quiet.Write("job.txt", "#07=2999\n");
  EXPECT_EQ(quiet.Run({"send", "job.txt", "--json"}), 0) << quiet.io.err;
  EXPECT_EQ(quiet.rig.drive.values().parameters[7], "2999");
  EXPECT_EQ(quiet.Read("TELK.ERR"), "");
  EXPECT_NE(quiet.io.out.find("\"interruptions\": []"), std::string::npos) << quiet.io.out;
}

TEST(Send, OneRecordOfAParameterFile) {
  CliRig t;
  t.Write("set.PRM", "S1\r\n#00=1\r\nS2\r\n#00=2\r\n#01=3\r\nS3\r\n#00=4\r\n");
  EXPECT_EQ(t.Run({"send", "set.PRM", "2"}), 0) << t.io.err;
  EXPECT_EQ(t.Sent(), "\r#00=2\r#01=3\r");
  EXPECT_EQ(t.io.out, "");
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  for (const Case& c : {Case{{"send", "set.PRM"}, 2}, Case{{"send", "set.PRM", "9"}, 6},
                        Case{{"send", "other.txt", "2"}, 2}, Case{{"send", "none.txt"}, 5}}) {
    EXPECT_EQ(t.Run(c.args), c.status) << c.args[1];
  }
}

TEST(Records, WhatAFileHolds) {
  CliRig t;
  t.Write("set.prm",
          DefaultParameterRecord("12345") + "S\r\n#00=1\r\n" + DefaultParameterRecord("ab\x9a"));
  EXPECT_EQ(t.Run({"records", "set.prm"}), 0) << t.io.err;
  EXPECT_EQ(t.io.out,
            "serial  line  values\n"
            "12345   1     64\n"
            "        66    1\n"
            "ab\xc3\x9c     68    64\n");
  t.io.out.clear();
  t.Write("t.dtl", DefaultTableRecord("1") + DefaultTableRecord("2"));
  EXPECT_EQ(t.Run({"records", "t.dtl", "--json"}), 0) << t.io.err;
  // A table record is 1 + 2 * 48 = 97 lines, so the second starts at 98. Its values are counted by
  // entry, 48, not by line.
  EXPECT_NE(t.io.out.find("\"serial\": \"2\",\n      \"line\": 98,\n      \"values\": 48"),
            std::string::npos)
      << t.io.out;
  EXPECT_EQ(t.Sent(), "");
}

// A fault of the program's own inside a command (an exception where none should come) ends the
// command with one line and status 70, as korax's own; the commands' failures keep theirs.
TEST(Records, AFaultOfTheProgramsOwnIsOneLineAndStatus70) {
  CliRig t;
  t.Write("set.prm", DefaultParameterRecord("1"));
  t.rig.files.fail_when = [](FileStep step, const std::string&) -> bool {
    if (step == FileStep::kRead) throw std::runtime_error("a read went\nwrong");
    return false;
  };
  EXPECT_EQ(t.Run({"records", "set.prm"}), 70);
  EXPECT_EQ(t.io.err, "korax: internal error: a read went\\x0awrong\n");
  EXPECT_EQ(t.io.out, "");
}

TEST(Progress, OnATerminalOnly) {
  CliRig t;
  t.io.terminal = true;
  EXPECT_EQ(t.Run({"backup", "set", "1"}), 0);
  EXPECT_NE(t.io.err.find("\rreading parameter 0 of 64"), std::string::npos) << t.io.err;
  EXPECT_NE(t.io.err.find("\rreading parameter 64 of 64\r"), std::string::npos);
  // The line is wiped before anything else is written.
  EXPECT_EQ(t.io.err.substr(t.io.err.size() - 28), "\r" + std::string(26, ' ') + "\r");

  CliRig plain;
  EXPECT_EQ(plain.Run({"backup", "set", "1"}), 0);
  EXPECT_EQ(plain.io.err, "");

  // 120 lines in 60 s is half a second a line, so the remaining 1,880 need 940 s, or 15:40. Below,
  // 99,999 lines at one a second need 27:46:39, and the share is cut down to 0 %.
  EXPECT_EQ(ProgressText("line", 120, 2000, true, 60LL * 1'000'000'000),
            "line 120 of 2,000, 6 %, 15:40 left");
  EXPECT_EQ(ProgressText("line", 1, 100000, true, 1'000'000'000),
            "line 1 of 100,000, 0 %, 27:46:39 left");
  EXPECT_EQ(ProgressText("reading parameter", 23, 64, false, 0), "reading parameter 23 of 64");
}

}  // namespace
}  // namespace korax::testing
