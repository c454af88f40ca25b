// The commands in step with the drive: the line brought to rest before the first question, each
// answer in its turn, nothing after the last. A line out of step (an echo, answers twice, a line
// the drive sends unasked, another drive answering, a stream that goes on) saves, sends and
// compares nothing: exit status 4 and one line that says where it was noticed.
#include <gtest/gtest.h>

#include "cli/cli_rig.hpp"
#include "sim/drive_bus.hpp"

namespace korax::testing {
namespace {

constexpr std::string_view kCauses =
    " (another drive answering (use --axis), an echo, a line the drive sent unasked, a stream "
    "left on, or noise?); ";

// A line on which a whole read cannot be in step, and where it is noticed.
struct OutOfStepLine {
  const char* label;
  std::function<void(sim::SimulatedDrive&)> fault;  // the simulated drive made to misbehave
  bool bus = false;                                 // two drives that both answer instead
  std::string backup_err;                           // the backup's line on the standard error
};

std::vector<OutOfStepLine> OutOfStepLines() {
  return {
      // Each later line comes a byte behind the one before: they stay one answer behind their
      // questions to the end, where the last one is found out.
      {"a line sent unasked after the answer to #20",
       [](sim::SimulatedDrive& d) { d.set_fault(sim::Fault::kUnasked); }, false,
       "korax: out of step with the drive: bytes came after the answer to parameter #63, the "
       "last one asked"},
      {"an echo", [](sim::SimulatedDrive& d) { d.set_fault(sim::Fault::kEcho); }, false,
       "korax: out of step with the drive: bytes were waiting already when parameter #06 was to "
       "be asked"},
      {"every answer twice", [](sim::SimulatedDrive& d) { d.set_fault(sim::Fault::kTwice); }, false,
       "korax: out of step with the drive: bytes were waiting already when parameter #04 "
       "(current limit) was to be asked"},
      {"two drives that both answer", nullptr, true,
       "korax: out of step with the drive: bytes were waiting already when parameter #04 "
       "(current limit) was to be asked"},
  };
}

// The rig for a case: the one simulated drive with its fault, or a bus of two.
struct CaseRig {
  explicit CaseRig(const OutOfStepLine& line)
      : bus({"1", "2"}, sim::DriveValues::Defaults()), t(line.bus ? &bus : nullptr) {
    if (line.fault) line.fault(t.rig.drive);
  }
  sim::DriveBus bus;
  CliRig t;
};

TEST(InStep, ABackupOutOfStepSavesNothing) {
  for (const OutOfStepLine& line : OutOfStepLines()) {
    CaseRig c(line);
    const std::string before = "S1\r\n#00=1\r\n";
    c.t.Write("set.prm", before);
    EXPECT_EQ(c.t.Run({"backup", "set", "2"}), 4) << line.label;
    EXPECT_EQ(c.t.io.err, line.backup_err + std::string(kCauses) + "nothing saved\n") << line.label;
    EXPECT_EQ(c.t.Read("set.prm"), before) << line.label;
    EXPECT_EQ(c.t.io.out, "") << line.label;
  }
}

// Every line out of step is found out by the whole read of the drive's set that a restore
// makes for its undo record, before anything is sent: no value changed, no undo record saved.
TEST(InStep, ARestoreOutOfStepSendsNothing) {
  for (const OutOfStepLine& line : OutOfStepLines()) {
    CaseRig c(line);
    std::string record = DefaultParameterRecord("7");
    record.replace(record.find("#07=3000"), 8, "#07=2999");
    c.t.Write("set.prm", record);
    EXPECT_EQ(c.t.Run({"restore", "set", "7"}), 4) << line.label;
    EXPECT_EQ(c.t.io.err, line.backup_err + std::string(kCauses) + "nothing sent\n") << line.label;
    // Only questions went to the drive: no value was set.
    EXPECT_EQ(c.t.Sent().find('='), std::string::npos) << line.label << ": " << c.t.Sent();
    EXPECT_EQ(c.t.rig.drive.values().parameters[7], "3000") << line.label;
    EXPECT_EQ(c.bus.drive(0).values().parameters[7], "3000") << line.label;
    EXPECT_EQ(c.bus.drive(1).values().parameters[7], "3000") << line.label;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c.t.dir.path()),
                            std::filesystem::directory_iterator()),
              1)
        << line.label << ": no undo record";
  }
}

// The unasked fault's line after an answer: on a read back to back, each later line a byte
// behind the one before, it is found out after the last answer; between a monitor's periods
// before the next command.
TEST(InStep, EveryWholeReadOfTheCommandsIsHeldToTheRule) {
  struct Case {
    std::vector<std::string> args;
    int unasked_after;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"status"},
       3,
       "korax: out of step with the drive: bytes came after the answer to the status item MODE, "
       "the last one asked"},
      {{"table", "backup", "t", "1"},
       3,
       "korax: out of step with the drive: bytes came after the answer to entry #DTPT=47, the "
       "last one asked"},
      {{"diff", "set", "1"},
       21,
       "korax: out of step with the drive: bytes came after the answer to parameter #63, the "
       "last one asked"},
      {{"monitor", "#00", "--every", "100", "--for", "2"},
       3,
       "korax: out of step with the drive: bytes were waiting already when '#00' was to be "
       "asked"},
      // The unasked line right behind the last answer.
      {{"status"},
       15,
       "korax: out of step with the drive: bytes came after the answer to the status item MODE, "
       "the last one asked"},
  };
  for (const Case& c : cases) {
    CliRig t;
    t.Write("set.prm", DefaultParameterRecord("1"));
    sim::FaultOptions options;
    options.unasked_after = c.unasked_after;
    t.rig.drive.set_fault_options(options);
    t.rig.drive.set_fault(sim::Fault::kUnasked);
    EXPECT_EQ(t.Run(c.args), 4) << c.args[0];
    EXPECT_EQ(t.io.err.rfind(c.err, 0), 0U) << c.args[0] << ": " << t.io.err;
    EXPECT_EQ(std::count(t.io.err.begin(), t.io.err.end(), '\n'), 1) << t.io.err;
    if (c.args[0] == "monitor") {
      // The rows before it stand; the row of the unasked line is the one that was out of step.
      EXPECT_EQ(std::count(t.io.out.begin(), t.io.out.end(), '\n'), 1 + 3) << t.io.out;
    } else {
      EXPECT_EQ(t.io.out, "") << c.args[0];
    }
    EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "t.DTL")) << c.args[0];
  }
}

// What an earlier run left on the line is dropped, and a half command it left in the drive is
// ended first, so the read is the drive's set.
TEST(InStep, WhatAStoppedRunLeftIsDroppedBeforeTheFirstQuestion) {
  struct Case {
    const char* label;
    std::string left;  // what the run before put into the drive
  };
  const std::vector<Case> cases = {
      {"its last answer on its way", "#40\r"},
      {"its last question half in the drive", "#4"},
      {"a write half in the drive", "#08="},
      {"a stream left on", "MON\r"},
  };
  for (const Case& c : cases) {
    CliRig t;
    for (const char byte : c.left) t.rig.drive.Receive(static_cast<std::uint8_t>(byte), 0, 1200);
    EXPECT_EQ(t.Run({"backup", "set", "1"}), 0) << c.label << ": " << t.io.err;
    sim::DriveValues values = sim::DriveValues::Defaults();
    // The half write is ended by the lone CR, as a drive ends any line: #08 is empty then.
    if (c.left == "#08=") values.parameters[8].clear();
    std::string record = "S1\r\n";
    for (int n = 0; n < 64; ++n) {
      record += "#" + Two(n) + "=" + values.parameters[static_cast<std::size_t>(n)] + "\r\n";
    }
    EXPECT_EQ(t.Read("set.prm"), record) << c.label;
  }
}

// A drive that never stops talking: the line does not come to rest, and nothing is asked or
// sent but the lone CR.
TEST(InStep, ALineThatNeverComesToRestIsNotAsked) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"backup", "set", "2"},
       "korax: the line did not come to rest: the drive kept sending for a second before "
       "parameter #00 (resolution) was to be asked (a stream left on, or another drive "
       "talking?); nothing saved\n"},
      {{"send", "set.prm", "1"},
       "korax: the line did not come to rest: the drive kept sending for a second (a stream "
       "left on, or another drive talking?); nothing sent\n"},
  };
  for (const Case& c : cases) {
    ScriptedPeer peer;
    for (int i = 0; i < 200; ++i) peer.SendAt(Ms(10) * i, "x");
    CliRig t(&peer);
    t.Write("set.prm", "S1\r\n#00=1\r\n");
    EXPECT_EQ(t.Run(c.args), 4) << c.args[0];
    EXPECT_EQ(t.io.err, c.err);
    EXPECT_EQ(t.Sent(), "\r") << c.args[0];
    EXPECT_EQ(t.Read("set.prm"), "S1\r\n#00=1\r\n") << c.args[0];
  }
}

}  // namespace
}  // namespace korax::testing
