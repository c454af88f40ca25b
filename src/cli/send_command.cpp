// send: F6's transfer. A parameter file (.PRM) sends the body of one record; any other file
// goes whole, each line ended by CR, and every line the drive sends meanwhile is an
// interruption, printed and logged in TELK.ERR as F6 logs it.
#include "cli/command_failure.hpp"
#include "cli/command_files.hpp"
#include "cli/command_text.hpp"
#include "cli/commands.hpp"
#include "link/drive_exchange.hpp"
#include "records/dos_name.hpp"
#include "records/file_name_rules.hpp"
#include "transfer/file_lines.hpp"
#include "transfer/file_sending.hpp"

namespace korax {

namespace {

// Opens the file with its read position at the record's first body line.
void OpenRecord(Disk& disk, const CommandFile& file, const SerialKey& key, DosTextReader& in) {
  OpenForReading(disk, file, in);
  if (!FindSerialRecord(in, key)) {
    Fail(kCommandNoRecord, "no record " + ShownText(key.View()) + " in " + file.shown);
  }
}

int SendRecord(CommandRun& run, const CommandFile& file, std::string_view serial) {
  const SerialKey key = SerialKeyOf(serial);
  DosTextReader in;
  OpenRecord(run.disk, file, key, in);
  RecordBody body(in);
  const int lines = static_cast<int>(CountLines(body));
  OpenRecord(run.disk, file, key, in);
  OpenLine(run);
  RestLine(run, "nothing sent");
  const ExchangeSteps steps{"line", lines, Counting::kLinesSent, true, nullptr};
  Exchange(run, steps, [&] {
    if (!SendRecordLines(run.line, in)) {
      Fail(kCommandNoDevice, "the line was lost: the record was not sent whole");
    }
    WaitShiftEmpty(run.line);
  });
  if (run.options.json) {
    Json document = DriveDocument(run, "send");
    document["file"] = file.absolute;
    document["mode"] = "record";
    document["serial"] = ShownSerial(key);
    document["lines"] = lines;
    PrintJson(run, document);
  }
  return kCommandDone;
}

int SendWhole(CommandRun& run, const CommandFile& file) {
  DosTextReader in;
  OpenForReading(run.disk, file, in);
  const int lines = static_cast<int>(CountLines(in));
  OpenForReading(run.disk, file, in);
  OpenLine(run);
  RestLine(run, "nothing sent");
  std::vector<int> interruptions;
  WholeFileSent sent;
  const ExchangeSteps steps{"line", lines, Counting::kLinesSent, true, nullptr};
  Exchange(run, steps, [&] {
    sent = SendFileLines(run.line, run.disk, in, static_cast<std::uint32_t>(lines), [&](int line) {
      interruptions.push_back(line);
      if (!run.options.json) run.io.Out("E-S at line " + std::to_string(line) + "\n");
    });
    if (sent.lost) {
      Fail(kCommandNoDevice, "the line was lost at line " + std::to_string(sent.lines) +
                                 ": the file was not sent whole");
    }
    // The command ends when the last byte has left, not when it was handed over.
    WaitShiftEmpty(run.line);
  });
  const std::string log = AbsolutePath(DosPath(run.disk, kTransferLogName));
  if (run.options.json) {
    Json document = DriveDocument(run, "send");
    document["file"] = file.absolute;
    document["mode"] = "whole";
    document["lines"] = sent.lines;
    document["interruptions"] = interruptions;
    document["log"] = sent.log_whole ? Json(log) : Json(nullptr);
    PrintJson(run, document);
  }
  if (!sent.log_whole) {
    Fail(kCommandFileError, "cannot write " + log + ": the transfer's log is not kept");
  }
  return interruptions.empty() ? kCommandDone : kCommandNo;
}

}  // namespace

int Send(CommandRun& run, std::string_view given, const std::string_view* serial) {
  const CommandFile file = CommandFileNamed(run, given, "");
  // The mode is F6's: the name's extension decides.
  const bool record_mode = HasExtension(file.name, static_cast<int>(file.name.size()), "PRM");
  if (record_mode && serial == nullptr) {
    Fail(kCommandUsage,
         "a parameter file (.PRM) is sent one record at a time: usage: korax send FILE SERIAL");
  }
  if (!record_mode && serial != nullptr) {
    Fail(kCommandUsage, "only a parameter file (.PRM) is sent by serial number; " + file.shown +
                            " is sent whole, without one");
  }
  return record_mode ? SendRecord(run, file, *serial) : SendWhole(run, file);
}

}  // namespace korax
