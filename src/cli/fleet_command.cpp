// fleet check: the inventory read as every fleet command reads it, its drives' ports followed
// to their devices, each fault on a line of the standard error with the line it is on; a short
// summary when there is none.
#include <set>

#include "cli/command_failure.hpp"
#include "cli/command_files.hpp"
#include "cli/commands.hpp"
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

}  // namespace

int Fleet(CommandRun& run, const std::vector<std::string>& args) {
  Korax& k = run.k;
  const std::string& given = args[1];
  const CommandFile file = CommandFileNamed(run, given, "");
  std::string text;
  std::string unread;
  switch (ReadSmallFile(k.os.files, file.path, kInventoryLimit, text)) {
    case SmallFileRead::kRead:
      break;
    case SmallFileRead::kUnreadable:
      unread = WhyUnreadable(k, file.path);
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
    return kCommandUsage;
  }
  InventoryCheck check = ReadInventory(text, file.absolute);
  CheckSerials(check);
  for (InventoryError& error : PortDeviceErrors(check.inventory, k.os.files)) {
    check.errors.push_back(std::move(error));
  }
  SortByLine(check.errors);
  if (check.ok()) {
    run.io.Out(TerminalSafe(Summary(given, check.inventory)) + "\n");
    return kCommandDone;
  }
  std::string lines;
  for (const InventoryError& error : check.errors) {
    // The inventory's own text (a key, a name) may hold anything.
    lines += "korax: " +
             TerminalSafe(given + (error.line > 0 ? ":" + std::to_string(error.line) : "") + ": " +
                          error.message) +
             "\n";
  }
  run.io.Err(lines);
  return kCommandUsage;
}

}  // namespace korax
