// The files named on a command's line: record files found as the dialogs find them, their
// backups, serial numbers, and why a file cannot be used, for the one line on the standard
// error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "disk/disk.hpp"
#include "records/dos_text_file.hpp"
#include "records/serial_record.hpp"

namespace korax {

struct CommandFile {
  std::string name;      // as given, with an added extension
  bool dos = false;      // a DOS name: a drive letter and colon first
  std::string path;      // the file on Linux
  std::string absolute;  // its absolute path, as JSON gives it
  std::string shown;     // the same fit for a terminal, for the messages and the text output
};

struct CommandRun;

// A file for a command. A name with a drive letter ("A:SET1.PRM") is a DOS name, mapped as the
// dialogs map what is typed there (KORAX_DRIVE_A, case-blind find); anything else is a Linux
// path, used as the shell gave it where it exists, else found whatever the case of its names
// as the dialogs find theirs. Unless the name has the extension of `letters` ("PRM"), F3's rule
// adds it in lower case; empty `letters` adds none. Where another file beside it differs from
// it only in case, standard error says which one is used.
CommandFile CommandFileNamed(CommandRun& run, std::string_view given, std::string_view letters);
// Where a replace puts the file's old state, as F3 names it: the name part up to its first '.',
// then ".bak", in the same directory.
std::string BackupPathOf(const Disk& disk, const CommandFile& file);
// The undo record's file of a restore from `file`, beside it: "-undo-" and the restore's time
// in UTC (UtcNameStamp) put in front of the first '.' of its name, so "line1.prm" gives
// "line1-undo-20261220-010543.prm", which a restore finds again by its name; a `second` try
// within the same second gets "-2" behind the time, and so on.
CommandFile UndoFileOf(const CommandFile& file, std::int64_t wall_ns, int second);

// Why a call on the file system failed, in its own words ("too many open files", "read-only
// file system"): the errno's text, a few in words of ours.
std::string ErrnoReason(int error);
// Why a file cannot be read ("no such file", "is a directory", ...).
std::string WhyUnreadable(Disk& disk, const std::string& path);
// Why a save could not write the file, or would not: empty when nothing stands in the way.
std::string WhyUnwritable(Disk& disk, const std::string& path);
// Opens the file, or fails the command (a file error) saying why.
void OpenForReading(Disk& disk, const CommandFile& file, DosTextReader& reader);

// The key of a serial number given as an argument (UTF-8, taken as the PC's characters), or a
// usage error: a serial number holds at most 17 characters, none of them a control character,
// so it can be found again and stays on its header line.
SerialKey SerialKeyOf(std::string_view serial);
// The serial number of a key, as it is shown.
std::string ShownSerial(const SerialKey& key);

}  // namespace korax
