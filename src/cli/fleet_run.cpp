// A fleet run from the checked inventory to its exit status. The drives' own work happens in
// their jobs (fleet_drive.cpp, each in a korax of its own, so one that hangs or dies costs
// that drive only); here they are scheduled, and what they found is committed, measured and
// reported.
#include "cli/fleet_run.hpp"

#include "fleet/drive_job.hpp"
#include "fleet/drive_schedule.hpp"
#include "fleet/fleet_files.hpp"
#include "fleet/fleet_metrics.hpp"
#include "fleet/record_history.hpp"
#include "text/outside_text.hpp"

namespace korax {

int RunFleet(CommandRun& run, FleetCommand command, const Inventory& inventory,
             const std::vector<std::string>& lines) {
  CommandIo& io = run.io;
  FileSystem& files = run.disk.files;
  const std::int64_t start = io.MonotonicNs();
  std::vector<std::string> troubles;
  if (command == FleetCommand::kBackup) {
    // A directory that cannot be made fails every drive's save, each told in its report.
    if (const std::string why = MakeRecordsDirectory(files, inventory.records); !why.empty()) {
      troubles.push_back("cannot make the records directory " + inventory.records + ": " + why);
    }
  }

  std::vector<ScheduledDrive> drives;
  for (std::size_t i = 0; i < inventory.drives.size(); ++i) {
    const FleetDrive& drive = inventory.drives[i];
    const DriveJob job{command, inventory.records, drive, run.options.answer_limit_seconds,
                       run.options.lock_wait_seconds};
    DriveReport base;
    base.name = drive.name;
    base.port = drive.port;
    base.axis = drive.axis;
    base.serial = drive.serial;
    drives.push_back({i < lines.size() ? lines[i] : drive.port, DriveJobArgs(job), base});
  }
  ScheduleLimits limits;
  limits.drive_seconds = run.options.drive_timeout_seconds;
  const std::string_view name = FleetCommandName(command);
  std::function<void(const ScheduleProgress&)> progress;
  if (io.ErrIsTerminal()) {
    progress = [&run, name](const ScheduleProgress& now) {
      run.progress.Say(ScheduleProgressText(name, now));
    };
  }
  ScheduleResult result = RunDriveJobs(
      drives, io.Jobs(), [&io] { return io.MonotonicNs(); }, limits, progress);
  run.progress.End();

  FleetReport report;
  report.command = command;
  report.drives = std::move(result.drives);
  if (command == FleetCommand::kBackup && inventory.git) {
    report.history =
        CommitRecords(io.Programs(), files, RunCommit(report, inventory, io.HostName()));
  }
  if (!inventory.metrics.empty()) {
    report.metrics = WriteFleetMetrics(files, MetricsFileFor(inventory.metrics, command), report,
                                       inventory, static_cast<double>(io.WallNs()) / 1e9);
  }
  report.seconds = static_cast<double>(io.MonotonicNs() - start) / 1e9;

  std::string told;
  for (const std::string& trouble : troubles) told += "korax: " + TerminalSafe(trouble) + "\n";
  for (const std::string& note : result.notes) told += "korax: " + TerminalSafe(note) + "\n";
  if (!told.empty()) io.Err(told);
  if (run.options.json) {
    PrintJson(run, FleetDocument(report));
  } else {
    io.Out(FleetText(report));
  }
  return FleetExitStatus(report);
}

}  // namespace korax
