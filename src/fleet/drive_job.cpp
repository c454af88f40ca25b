// A drive's job and its command line.
#include "fleet/drive_job.hpp"

#include <array>
#include <charconv>

namespace korax {

namespace {

constexpr std::string_view kTable = "table";
constexpr std::string_view kNoTable = "no-table";

// The fewest digits that read back as the same number.
std::string NumberText(double value) {
  std::array<char, 32> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() ? std::string(text.data(), end) : std::string("0");
}

FleetCommand CommandNamed(std::string_view name) {
  if (name == FleetCommandName(FleetCommand::kDiff)) return FleetCommand::kDiff;
  if (name == FleetCommandName(FleetCommand::kStatus)) return FleetCommand::kStatus;
  return FleetCommand::kBackup;
}

}  // namespace

std::vector<std::string> DriveJobArgs(const DriveJob& job) {
  const FleetDrive& drive = job.drive;
  std::vector<std::string> args = {"--com1", drive.port, "--bps", std::to_string(drive.bps)};
  if (!drive.axis.empty()) args.insert(args.end(), {"--axis", drive.axis});
  args.insert(args.end(), {"--timeout", NumberText(job.answer_limit_seconds)});
  if (job.command == FleetCommand::kBackup) {
    args.insert(args.end(), {"--lock-wait", NumberText(job.lock_wait_seconds)});
  }
  args.insert(args.end(), {"--", "fleet", std::string(kDriveJobName),
                           std::string(FleetCommandName(job.command)), job.records, drive.name,
                           drive.serial, std::string(drive.table ? kTable : kNoTable)});
  return args;
}

DriveJob DriveJobOf(const CommandOptions& options) {
  const std::vector<std::string>& args = options.args;
  DriveJob job;
  job.command = CommandNamed(args.at(1));
  job.records = args.at(2);
  job.drive.name = args.at(3);
  job.drive.serial = args.at(4);
  job.drive.table = args.at(5) == kTable;
  job.drive.bps = options.bps;
  job.drive.axis = options.axis;
  job.answer_limit_seconds = options.answer_limit_seconds;
  job.lock_wait_seconds = options.lock_wait_seconds;
  return job;
}

}  // namespace korax
