// korax fleet: the inventory read and checked as every fleet command reads it, each fault on a
// line of the standard error with the line it is on; then fleet check's summary, a fleet
// run, or the job a run starts for one of its drives.
#include <optional>
#include <set>
#include <vector>

#include "cli/command_failure.hpp"
#include "cli/command_files.hpp"
#include "cli/commands.hpp"
#include "cli/fleet_drive.hpp"
#include "cli/fleet_run.hpp"
#include "fleet/inventory.hpp"
#include "fleet/port_devices.hpp"
#include "fleet/small_file.hpp"
#include "text/outside_text.hpp"

namespace korax {

namespace {

// An inventory of a few hundred drives is some tens of kilobytes.
constexpr std::size_t kInventoryLimit = 1U << 20U;

// The serial numbers by the rule of the commands' SERIAL argument.
void CheckSerials(InventoryCheck& check) {
  for (const FleetDrive& drive : check.inventory.drives) {
    try {
      SerialKeyOf(drive.serial);
    } catch (const CommandFailure& failure) {
      check.errors.push_back({drive.serial_line, failure.message});
    }
  }
}

std::string Summary(const std::string& given, const Inventory& inventory) {
  std::set<std::string> ports;
  for (const FleetDrive& drive : inventory.drives) ports.insert(drive.port);
  const std::size_t drives = inventory.drives.size();
  std::string text = given + ": " + std::to_string(drives) + (drives == 1 ? " drive" : " drives") +
                     " on " + std::to_string(ports.size()) +
                     (ports.size() == 1 ? " port" : " ports") + ", records in " +
                     inventory.records + (inventory.git ? " (committed to git)" : "");
  if (!inventory.metrics.empty()) text += ", metrics in " + inventory.metrics;
  return text;
}

// The inventory named on the command line, read and checked; nothing, with every fault told,
// when it is a bad one. fleet check follows the ports to their devices, each of which must be
// there; a run takes a port that is missing tonight for that drive's failure, and only asks
// that two names of one device are not two drives' lines without their axes. `lines` gets each
// drive's line, the device its port leads to.
std::optional<Inventory> CheckedInventory(CommandRun& run, const std::string& given,
                                          bool ports_must_exist, std::vector<std::string>& lines) {
  const CommandFile file = CommandFileNamed(run, given, "");
  std::string text;
  std::string unread;
  switch (ReadSmallFile(run.disk.files, file.path, kInventoryLimit, text)) {
    case SmallFileRead::kRead:
      break;
    case SmallFileRead::kUnreadable:
      unread = WhyUnreadable(run.disk, file.path);
      break;
    case SmallFileRead::kTooLarge:
      unread = "larger than an inventory can be (1 MiB)";
      break;
    case SmallFileRead::kReadError:
      unread = "a read error";
      break;
  }
  // A bad inventory, not a usage mistake: no hint at --help.
  if (!unread.empty()) {
    run.io.Err("korax: cannot read " + TerminalSafe(given) + ": " + unread + "\n");
    return std::nullopt;
  }
  InventoryCheck check = ReadInventory(text, file.absolute);
  CheckSerials(check);
  lines = DriveLines(check.inventory, run.disk.files);
  std::vector<InventoryError> more = ports_must_exist
                                         ? PortDeviceErrors(check.inventory, run.disk.files)
                                         : SharedDeviceErrors(check.inventory, lines);
  for (InventoryError& error : more) check.errors.push_back(std::move(error));
  SortByLine(check.errors);
  if (check.ok()) return std::move(check.inventory);
  std::string told;
  for (const InventoryError& error : check.errors) {
    // The inventory's own text (a key, a name) may hold anything.
    told += "korax: " +
            TerminalSafe(given + (error.line > 0 ? ":" + std::to_string(error.line) : "") + ": " +
                         error.message) +
            "\n";
  }
  run.io.Err(told);
  return std::nullopt;
}

}  // namespace

int Fleet(CommandRun& run, const std::vector<std::string>& args) {
  const std::string& job = args[0];
  if (job == "drive") return FleetDriveJob(run);
  const std::string& given = args[1];
  std::vector<std::string> lines;
  const std::optional<Inventory> inventory = CheckedInventory(run, given, job == "check", lines);
  if (!inventory) return kCommandUsage;
  if (job == "check") {
    run.io.Out(TerminalSafe(Summary(given, *inventory)) + "\n");
    return kCommandDone;
  }
  const FleetCommand command = job == "diff"     ? FleetCommand::kDiff
                               : job == "status" ? FleetCommand::kStatus
                                                 : FleetCommand::kBackup;
  return RunFleet(run, command, *inventory, lines);
}

}  // namespace korax
