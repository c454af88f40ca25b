// Record files, backups and serial numbers from the command line, and the reasons a file
// cannot be used.
#include "cli/command_files.hpp"

#include <vector>

#include "cli/command_failure.hpp"
#include "cli/command_run.hpp"
#include "cli/command_text.hpp"
#include "records/dos_name.hpp"
#include "records/file_name_rules.hpp"
#include "term/outside_text.hpp"

namespace korax {

namespace {

// A DOS name as the dialogs map it; a Linux path as given, each component that does not exist
// as given found whatever its case, as the dialogs find theirs.
std::string MappedPath(Korax& k, const std::string& name, bool dos) {
  return dos ? DosPath(k, name) : FindLinuxPath(name);
}

}  // namespace

CommandFile CommandFileNamed(CommandRun& run, std::string_view given, std::string_view letters) {
  Korax& k = run.k;
  CommandFile file;
  file.dos = DriveIndex(given) >= 0;
  std::vector<char> name(given.begin(), given.end());
  name.resize(given.size() + letters.size() + 2, '\0');  // room for '.', the letters, the zero
  if (!letters.empty() && !HasExtension(name, static_cast<int>(given.size()), letters)) {
    AddExtension(name, letters);
  }
  file.name = name.data();
  file.path = MappedPath(k, file.name, file.dos);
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

std::string BackupPathOf(Korax& k, const CommandFile& file) {
  std::vector<char> backup(file.name.size() + 5, '\0');
  if (!BackupName(file.name, backup)) return {};
  return MappedPath(k, backup.data(), file.dos);
}

std::string WhyUnreadable(Korax& k, const std::string& path) {
  FileSystem& files = k.os.files;
  const std::string target = files.ResolveLinks(path);
  if (target.empty()) return "a symbolic link that is not followed";
  switch (files.Facts(target).kind) {
    case FileKind::kMissing:
      return "no such file";
    case FileKind::kDirectory:
      return "is a directory";
    case FileKind::kRegular:
      return "permission denied";
    case FileKind::kLink:
    case FileKind::kOther:
      break;
  }
  return "not a regular file";
}

std::string WhyUnwritable(Korax& k, const std::string& path) {
  FileSystem& files = k.os.files;
  const std::string target = files.ResolveLinks(path);
  if (target.empty()) return "a symbolic link that is not followed";
  switch (files.Facts(target).kind) {
    case FileKind::kRegular:
      return files.MayWrite(target) ? std::string() : "permission denied";
    case FileKind::kMissing:
      break;
    case FileKind::kDirectory:
      return "is a directory";
    case FileKind::kLink:
    case FileKind::kOther:
      return "not a regular file";
  }
  const std::string directory = DirectoryOf(target);
  const FileKind kind = files.Facts(files.ResolveLinks(directory)).kind;
  if (kind == FileKind::kMissing) return "no such directory";
  if (kind != FileKind::kDirectory) return "not a directory: " + directory;
  return files.MayWrite(directory) ? std::string() : "permission denied";
}

void OpenForReading(Korax& k, const CommandFile& file, DosTextReader& reader) {
  if (!reader.Open(k, file.path)) {
    Fail(kCommandFileError, "cannot read " + file.shown + ": " + WhyUnreadable(k, file.path));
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
