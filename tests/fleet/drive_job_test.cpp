// The job a fleet run starts for one drive: its command line, read back by korax's own parser
// as the job it was made from, whatever the drive's name and serial number hold.
#include "fleet/drive_job.hpp"

#include <gtest/gtest.h>

namespace korax {
namespace {

Options Parsed(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return ParseOptions(argv, [](const char*) { return nullptr; });
}

TEST(DriveJob, ItsCommandLineReadsBackAsTheJob) {
  DriveJob job;
  job.command = FleetCommand::kBackup;
  job.records = "/var/lib/korax/records";
  job.drive.name = "press4-x";
  job.drive.port = "/dev/serial/by-id/usb-FTDI_FT232R_B20M7Q-if00-port0";
  job.drive.bps = 9600;
  job.drive.axis = "1";
  job.drive.serial = "-12 a";  // an option's look and a blank
  job.drive.table = false;
  job.answer_limit_seconds = 0.1;
  job.lock_wait_seconds = 2.5;
  const std::vector<std::string> args = DriveJobArgs(job);
  EXPECT_EQ(args, (std::vector<std::string>{"--com1", job.drive.port, "--bps", "9600", "--axis",
                                            "1", "--timeout", "0.1", "--lock-wait", "2.5", "--",
                                            "fleet", "drive", "backup", job.records, "press4-x",
                                            "-12 a", "no-table"}));
  const Options options = Parsed(args);
  ASSERT_EQ(options.action, OptionAction::kCommand) << options.error;
  EXPECT_EQ(options.devices[0], job.drive.port);
  const DriveJob back = DriveJobOf(options.command);
  EXPECT_EQ(back.command, job.command);
  EXPECT_EQ(back.records, job.records);
  EXPECT_EQ(back.drive.name, job.drive.name);
  EXPECT_EQ(back.drive.bps, 9600);
  EXPECT_EQ(back.drive.axis, "1");
  EXPECT_EQ(back.drive.serial, "-12 a");
  EXPECT_FALSE(back.drive.table);
  EXPECT_EQ(back.answer_limit_seconds, 0.1);
  EXPECT_EQ(back.lock_wait_seconds, 2.5);

  // A diff and a status take no lock wait; a drive on a line of its own no axis.
  job.command = FleetCommand::kStatus;
  job.drive.axis.clear();
  job.drive.table = true;
  const Options status = Parsed(DriveJobArgs(job));
  ASSERT_EQ(status.action, OptionAction::kCommand) << status.error;
  const DriveJob read = DriveJobOf(status.command);
  EXPECT_EQ(read.command, FleetCommand::kStatus);
  EXPECT_EQ(read.drive.axis, "");
  EXPECT_TRUE(read.drive.table);
}

}  // namespace
}  // namespace korax
