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
#include "transfer/transfer_modes.hpp"

namespace korax {

namespace {

// The lines that will go out: every line feed ends one, and a last line without one is a
// line too.
int CountLines(DosTextReader& in, bool record_body) {
  RecordBody body(in);
  auto next = [&] { return record_body ? body.Get() : in.Get(); };
  int lines = 0;
  int last = kLf;
  for (int c = next(); c != kEndOfFile; c = next()) {
    if (c == kLf) ++lines;
    last = c;
  }
  return lines + (last != kLf ? 1 : 0);
}

// Opens the file with its read position at the record's first body line.
void OpenRecord(Korax& k, const CommandFile& file, const SerialKey& key, DosTextReader& in) {
  OpenForReading(k, file, in);
  if (!FindSerialRecord(in, key)) {
    Fail(kCommandNoRecord, "no record " + ShownText(key.View()) + " in " + file.shown);
  }
}

int SendRecord(CommandRun& run, const CommandFile& file, std::string_view serial) {
  Korax& k = run.k;
  const SerialKey key = SerialKeyOf(serial);
  DosTextReader in;
  OpenRecord(k, file, key, in);
  const int lines = CountLines(in, true);
  OpenRecord(k, file, key, in);
  OpenLine(run);
  RestLine(run, "nothing sent");
  const ExchangeSteps steps{"line", lines, Counting::kLinesSent, true, nullptr};
  Exchange(run, steps, [&] {
    if (!SendRecordLines(k, in)) {
      Fail(kCommandNoDevice, "the line was lost: the record was not sent whole");
    }
    WaitShiftEmpty(k.line);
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
  Korax& k = run.k;
  DosTextReader in;
  OpenForReading(k, file, in);
  const int lines = CountLines(in, false);
  OpenForReading(k, file, in);
  OpenLine(run);
  RestLine(run, "nothing sent");
  std::vector<int> interruptions;
  WholeFileSent sent;
  const ExchangeSteps steps{"line", lines, Counting::kLinesSent, true, nullptr};
  Exchange(run, steps, [&] {
    sent = SendFileLines(k, in, static_cast<std::uint32_t>(lines), [&](int line) {
      interruptions.push_back(line);
      if (!run.options.json) run.io.Out("E-S at line " + std::to_string(line) + "\n");
    });
    if (sent.lost) {
      Fail(kCommandNoDevice, "the line was lost at line " + std::to_string(sent.lines) +
                                 ": the file was not sent whole");
    }
    // The command ends when the last byte has left, not when it was handed over.
    WaitShiftEmpty(k.line);
  });
  const std::string log = AbsolutePath(DosPath(k.disk, kTransferLogName));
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
