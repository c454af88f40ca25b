// backup: the drive's set read whole, then saved as a record as F3 saves it, appended or (with
// --replace) replaced, never asked about. Nothing touches the file before the read is whole.
#include "cli/command_failure.hpp"
#include "cli/command_files.hpp"
#include "cli/command_text.hpp"
#include "cli/commands.hpp"
#include "records/dos_name.hpp"
#include "records/record_save.hpp"
#include "term/outside_text.hpp"

namespace korax {

namespace {

bool HoldsRecord(Korax& k, const CommandFile& file, const SerialKey& key) {
  DosTextReader in;
  return in.Open(k, file.path) && FindSerialRecord(k, in, key);
}

[[noreturn]] void Refuse(const CommandFile& file, const SerialKey& key) {
  Fail(kCommandNo,
       file.shown + " holds a record " + ShownText(key.View()) + " already; --replace replaces it");
}

void FailUnlessWritable(Korax& k, const std::string& path, const std::string& shown) {
  if (const std::string why = WhyUnwritable(k, path); !why.empty()) {
    Fail(kCommandFileError, "cannot write " + shown + ": " + why);
  }
}

// Why a replace appended: the lookup matched a header that begins with the serial number.
constexpr std::string_view kNotReplaced =
    "no record's serial number is this one whole; a longer one that begins with it was found "
    "and is left as it was";

[[noreturn]] void FailedSave(Korax& k, const CommandFile& file) {
  std::string why = WhyUnwritable(k, file.path);
  if (why.empty()) why = "the new file could not be written whole (is the disk full?)";
  Fail(kCommandFileError,
       "cannot write " + file.shown + ": " + why + "; the file is as it was, nothing saved");
}

}  // namespace

int Backup(CommandRun& run, const ValueSet& set, std::string_view given, std::string_view serial) {
  Korax& k = run.k;
  const SerialKey key = SerialKeyOf(serial);
  const CommandFile file = CommandFileNamed(run, given, set.letters);
  const std::string backup = BackupPathOf(k, file);
  // What would stop the save is told before the drive is read, not after.
  FailUnlessWritable(k, file.path, file.shown);
  if (run.options.replace) FailUnlessWritable(k, backup, AbsolutePath(backup));
  if (!run.options.replace && HoldsRecord(k, file, key)) Refuse(file, key);

  OpenLine(run);
  ReadFromDrive(run, set, "nothing saved");

  // The whole set is in; only now is the file touched, under the lock between sessions.
  bool replaced = false;
  bool beside = false;  // appended by a replace: no header line is the serial number whole
  switch (AppendUnlessFound(k, file.path, key, set.record)) {
    case AppendOutcome::kAppended:
      break;
    case AppendOutcome::kFailed:
      FailedSave(k, file);
    case AppendOutcome::kFound:
      if (!run.options.replace) Refuse(file, key);
      switch (ReplaceRecordAt(k, file.path, backup, key, set.record)) {
        case ReplaceOutcome::kFailed:
          FailedSave(k, file);
        case ReplaceOutcome::kReplaced:
          replaced = true;
          break;
        case ReplaceOutcome::kAppended:
          beside = true;
          break;
      }
      break;
  }

  if (run.options.json) {
    Json document = DriveDocument(run, std::string(set.commands) + "backup");
    document["file"] = file.absolute;
    document["serial"] = ShownSerial(key);
    document["saved"] = replaced ? "replaced" : "appended";
    if (replaced || beside) document["backup"] = AbsolutePath(backup);
    if (beside) document["not_replaced"] = kNotReplaced;
    Json values = Json::array();
    for (int n = 0; n < set.count; ++n) {
      Json value{{"number", n}};
      if (set.named) value["name"] = set.name(n);
      value["value"] = ShownValue(set.slot(k, n));
      values.push_back(std::move(value));
    }
    document[std::string(set.items)] = std::move(values);
    PrintJson(run, document);
  } else {
    std::string text = ShownText(key.View()) + " saved to " + file.shown + " (" +
                       (replaced ? "replaced" : "appended") + ", " + std::to_string(set.count) +
                       " " + std::string(set.items);
    if (beside) text += "; not replaced: " + std::string(kNotReplaced);
    if (replaced || beside) {
      text += "; the file before it is " + TerminalSafe(AbsolutePath(backup));
    }
    run.io.Out(text + ")\n");
  }
  return kCommandDone;
}

}  // namespace korax
