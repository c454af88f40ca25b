// restore: a saved record sent to the drive as the tool's F2 sends a set, then every value
// read back and compared with what was sent. A record that is not whole never goes out.
#include "cli/command_failure.hpp"
#include "cli/command_text.hpp"
#include "cli/commands.hpp"
#include "cli/saved_record.hpp"
#include "values/value_exchange.hpp"
#include "values/value_text.hpp"

namespace korax {

namespace {

// Fails the command unless every value of the record can go to the drive as it was saved.
void CheckWhole(const ValueKind& kind, const SavedRecord& record, const CommandFile& file,
                const SerialKey& key) {
  const std::string what = ShownText(key.View()) + " in " + file.shown;
  FailUnlessWhole(record, "cannot restore", file, key);
  for (int n = 0; n < kind.count; ++n) {
    if (record.lengths[static_cast<std::size_t>(n)] >= static_cast<int>(kValueSlotBytes)) {
      Fail(kCommandFileError, "cannot restore " + what + ": the value of " +
                                  std::string(kind.item) + " " + ValueNamed(kind, n) +
                                  " is longer than the " + std::to_string(kValueSlotBytes - 1) +
                                  " characters a value holds");
    }
  }
}

}  // namespace

DifferenceTable RestoreRecord(CommandRun& run, ValueTable& table, const CommandFile& file,
                              const SerialKey& key) {
  const ValueKind& kind = table.kind;
  const SavedRecord record = ReadSavedRecord(run.disk, file, key, kind);
  CheckWhole(kind, record, file, key);

  std::array<ValueText, kParameterCount> sent{};
  for (int n = 0; n < kind.count; ++n) {
    const auto i = static_cast<std::size_t>(n);
    ValueText& slot = table[i];
    std::copy_n(record.values[i].begin(), record.lengths[i] + 1, slot.begin());
    table.cut[i] = false;
    sent[i] = slot;
  }

  OpenLine(run);
  // A line out of step would take the writes to every drive on it, or the read-back would
  // not be the drive's: that is told before anything goes out.
  CheckInStep(run, "nothing sent");
  const ExchangeSteps sending{"sending " + std::string(kind.item), kind.count, Counting::kLinesSent,
                              false, nullptr};
  Exchange(run, sending, [&] { SendValues(run.line, table); });
  ReadFromDrive(run, table, "the record was sent, and not checked");

  DifferenceTable differences(kind, "sent", "read");
  for (int n = 0; n < kind.count; ++n) {
    const std::string_view was = ValueChars(sent[static_cast<std::size_t>(n)]);
    const ValueText& now = table[static_cast<std::size_t>(n)];
    if (ValueChars(now) != was) differences.Add(n, ShownText(was), ShownValue(now));
  }
  return differences;
}

int Restore(CommandRun& run, ValueTable& table, std::string_view given, std::string_view serial) {
  const ValueKind& kind = table.kind;
  const SerialKey key = SerialKeyOf(serial);
  const CommandFile file = CommandFileNamed(run, given, kind.letters);
  const DifferenceTable differences = RestoreRecord(run, table, file, key);
  if (run.options.json) {
    Json document = DriveDocument(run, CommandName(kind, "restore"));
    document["file"] = file.absolute;
    document["serial"] = ShownSerial(key);
    document["sent"] = kind.count;
    document["differences"] = differences.json();
    PrintJson(run, document);
  } else {
    run.io.Out(differences.Text());
  }
  return differences.empty() ? kCommandDone : kCommandNo;
}

}  // namespace korax
