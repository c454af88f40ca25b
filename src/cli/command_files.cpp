// Record files, backups and serial numbers from the command line, and the reasons a file
// cannot be used.
#include "cli/command_files.hpp"

#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/command_failure.hpp"
#include "cli/command_run.hpp"
#include "cli/command_text.hpp"
#include "cli/utc_time.hpp"
#include "records/dos_name.hpp"
#include "records/file_name_rules.hpp"
#include "text/outside_text.hpp"

namespace korax {

namespace {

// A DOS name as the dialogs map it; a Linux path as given, each component that does not exist
// as given found whatever its case, as the dialogs find theirs.
std::string MappedPath(const Disk& disk, const std::string& name, bool dos) {
  return dos ? DosPath(disk, name) : FindLinuxPath(name);
}

}  // namespace

CommandFile CommandFileNamed(CommandRun& run, std::string_view given, std::string_view letters) {
  CommandFile file;
  file.dos = DriveIndex(given) >= 0;
  std::vector<char> name(given.begin(), given.end());
  name.resize(given.size() + letters.size() + 2, '\0');  // room for '.', the letters, the zero
  if (!letters.empty() && !HasExtension(name, static_cast<int>(given.size()), letters)) {
    AddExtension(name, letters);
  }
  file.name = name.data();
  file.path = MappedPath(run.disk, file.name, file.dos);
  file.absolute = AbsolutePath(file.path);
  file.shown = TerminalSafe(file.absolute);
  // Two files that differ only in case are two plants' files to Linux and one to the PC: which
  // one the command works on is said, not left to be guessed.
  if (const std::string twin = CaseTwinOf(file.path); !twin.empty()) {
    run.io.Err("korax: " + file.shown + " is used; " + TerminalSafe(twin) +
               " beside it differs only in case\n");
  }
  return file;
}

std::string BackupPathOf(const Disk& disk, const CommandFile& file) {
  std::vector<char> backup(file.name.size() + 5, '\0');
  if (!BackupName(file.name, backup)) return {};
  return MappedPath(disk, backup.data(), file.dos);
}

namespace {

// `name` with `tag` put in front of the first '.' from `start`, its name part's beginning (at
// its end without one).
std::string Tagged(const std::string& name, std::size_t start, const std::string& tag) {
  const std::size_t dot = name.find('.', start);
  std::string tagged = name;
  tagged.insert(dot == std::string::npos ? name.size() : dot, tag);
  return tagged;
}

}  // namespace

CommandFile UndoFileOf(const CommandFile& file, std::int64_t wall_ns, int second) {
  const std::string tag =
      "-undo-" + UtcNameStamp(wall_ns) + (second > 1 ? "-" + std::to_string(second) : "");
  CommandFile undo;
  undo.name = Tagged(file.name, NamePartStart(file.name), tag);
  undo.dos = file.dos;
  // Beside the record file as it was found, in the case its name has there.
  const std::size_t slash = file.path.rfind('/');
  undo.path = Tagged(file.path, slash == std::string::npos ? 0 : slash + 1, tag);
  undo.absolute = AbsolutePath(undo.path);
  undo.shown = TerminalSafe(undo.absolute);
  return undo;
}

std::string ErrnoReason(int error) {
  switch (error) {
    case ENOENT:
      return "no such file or directory";
    case ENOSPC:
      return "no space left on the disk";
    case EDQUOT:
      return "the disk quota is used up";
    default:
      break;
  }
  std::string text = std::strerror(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

namespace {

// Where the links of `path` lead, or why they cannot be followed (in `why`).
std::string LinkTarget(FileSystem& files, const std::string& path, std::string& why) {
  std::string target = files.ResolveLinks(path);
  if (target.empty()) {
    why = files.LastError() == 0 ? "a symbolic link that is not followed"
                                 : ErrnoReason(files.LastError());
  }
  return target;
}

// What stands at `target`, or why nothing can be seen there (in `why`).
FileKind KindAt(FileSystem& files, const std::string& target, std::string& why,
                std::string_view missing) {
  const FileKind kind = files.Facts(target).kind;
  if (kind == FileKind::kMissing) {
    why = files.LastError() == ENOENT ? std::string(missing) : ErrnoReason(files.LastError());
  }
  return kind;
}

}  // namespace

std::string WhyUnreadable(Disk& disk, const std::string& path) {
  FileSystem& files = disk.files;
  const int open_error = files.LastError();  // the open that failed
  std::string why;
  const std::string target = LinkTarget(files, path, why);
  if (target.empty()) return why;
  switch (KindAt(files, target, why, "no such file")) {
    case FileKind::kMissing:
      return why;
    case FileKind::kDirectory:
      return "is a directory";
    case FileKind::kRegular:
      return open_error != 0 ? ErrnoReason(open_error) : "permission denied";
    case FileKind::kLink:
    case FileKind::kOther:
      break;
  }
  return "not a regular file";
}

std::string WhyUnwritable(Disk& disk, const std::string& path) {
  FileSystem& files = disk.files;
  std::string why;
  const std::string target = LinkTarget(files, path, why);
  if (target.empty()) return why;
  switch (KindAt(files, target, why, "")) {
    case FileKind::kRegular:
      return files.MayWrite(target) ? std::string() : ErrnoReason(files.LastError());
    case FileKind::kMissing:
      if (files.LastError() != ENOENT) return why;
      break;
    case FileKind::kDirectory:
      return "is a directory";
    case FileKind::kLink:
    case FileKind::kOther:
      return "not a regular file";
  }
  const std::string directory = DirectoryOf(target);
  const std::string resolved = LinkTarget(files, directory, why);
  if (resolved.empty()) return why;
  const FileKind kind = KindAt(files, resolved, why, "no such directory");
  if (kind == FileKind::kMissing) return why;
  if (kind != FileKind::kDirectory) return "not a directory: " + TerminalSafe(directory);
  return files.MayWrite(directory) ? std::string() : ErrnoReason(files.LastError());
}

void OpenForReading(Disk& disk, const CommandFile& file, DosTextReader& reader) {
  if (!reader.Open(disk, file.path)) {
    Fail(kCommandFileError, "cannot read " + file.shown + ": " + WhyUnreadable(disk, file.path));
  }
}

SerialKey SerialKeyOf(std::string_view serial) {
  const std::optional<std::string> pc = PcText(serial);
  if (!pc) {
    Fail(kCommandUsage, "the serial number '" + std::string(serial) +
                            "' holds a character a record file cannot keep");
  }
  if (pc->size() > static_cast<std::size_t>(kMaxSerialChars)) {
    Fail(kCommandUsage, "the serial number '" + std::string(serial) +
                            "' is longer than 17 characters, which cannot be found again");
  }
  SerialKey key;
  std::copy(pc->begin(), pc->end(), key.text.begin() + 1);
  key.text[pc->size() + 1] = '\0';
  return key;
}

std::string ShownSerial(const SerialKey& key) { return ShownText(key.View().substr(1)); }

}  // namespace korax
