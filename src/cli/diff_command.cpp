// diff: the drive's set against a saved record, or two saved records against each other
// without a drive, value by value by number (only a record whole as a save writes it); the
// values that differ as a table, and diff(1)'s exit status.
#include "cli/command_failure.hpp"
#include "cli/command_text.hpp"
#include "cli/commands.hpp"
#include "cli/saved_record.hpp"

namespace korax {

namespace {

// The view points into `record` and ends by the stored length, not at a terminator; it must not
// outlive the record.
std::string_view SavedChars(const SavedRecord& record, int n) {
  const auto i = static_cast<std::size_t>(n);
  return {reinterpret_cast<const char*>(record.values[i].data()),
          static_cast<std::size_t>(record.lengths[i])};
}

int Report(CommandRun& run, const DifferenceTable& differences, Json document) {
  if (run.options.json) {
    // Added last, and the JSON type keeps insertion order, so the differences follow the command
    // and the sides. With no difference it is an empty array, while the text form prints nothing
    // at all.
    document["differences"] = differences.json();
    PrintJson(run, document);
  } else {
    run.io.Out(differences.Text());
  }
  // A difference is a result and not a failure: the status is returned, nothing is thrown and the
  // standard error stays empty.
  return differences.empty() ? kCommandDone : kCommandNo;
}

Json Side(const CommandFile& file, const SerialKey& key) {
  return Json{{"file", file.absolute}, {"serial", ShownSerial(key)}};
}

}  // namespace

DifferenceTable DiffWithDriveRecord(CommandRun& run, ValueTable& table, const CommandFile& file,
                                    const SerialKey& key) {
  const ValueKind& kind = table.kind;
  // The record first: a missing one is told without a read of the drive.
  const SavedRecord record = ReadSavedRecord(run.disk, file, key, kind);
  // Compared by number, only a record that holds each number once, in order.
  FailUnlessWhole(record, "cannot compare", file, key);
  OpenLine(run);
  ReadFromDrive(run, table, "nothing compared");

  DifferenceTable differences(kind, "live", "saved");
  for (int n = 0; n < kind.count; ++n) {
    const auto i = static_cast<std::size_t>(n);
    if (SameValue(table[i], record.values[i], record.lengths[i])) continue;
    differences.Add(n, ShownValue(table[i]), ShownText(SavedChars(record, n)));
  }
  return differences;
}

int DiffWithDrive(CommandRun& run, ValueTable& table, std::string_view given,
                  std::string_view serial) {
  const ValueKind& kind = table.kind;
  const SerialKey key = SerialKeyOf(serial);
  const CommandFile file = CommandFileNamed(run, given, kind.letters);
  const DifferenceTable differences = DiffWithDriveRecord(run, table, file, key);
  Json document = DriveDocument(run, CommandName(kind, "diff"));
  document["saved"] = Side(file, key);
  return Report(run, differences, std::move(document));
}

int DiffRecords(CommandRun& run, const ValueKind& kind, std::string_view given,
                std::string_view serial, std::string_view given2, std::string_view serial2) {
  const SerialKey key = SerialKeyOf(serial);
  const SerialKey key2 = SerialKeyOf(serial2);
  const CommandFile file = CommandFileNamed(run, given, kind.letters);
  const CommandFile file2 = CommandFileNamed(run, given2, kind.letters);
  const SavedRecord first = ReadSavedRecord(run.disk, file, key, kind);
  FailUnlessWhole(first, "cannot compare", file, key);
  const SavedRecord second = ReadSavedRecord(run.disk, file2, key2, kind);
  FailUnlessWhole(second, "cannot compare", file2, key2);

  DifferenceTable differences(kind, "first", "second");
  for (int n = 0; n < kind.count; ++n) {
    if (SavedChars(first, n) == SavedChars(second, n)) continue;
    differences.Add(n, ShownText(SavedChars(first, n)), ShownText(SavedChars(second, n)));
  }
  Json document{{"command", CommandName(kind, "diff")}};
  document["first"] = Side(file, key);
  document["second"] = Side(file2, key2);
  return Report(run, differences, std::move(document));
}

}  // namespace korax
