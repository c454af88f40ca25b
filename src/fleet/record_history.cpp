// The git steps of a run's commit, each checked before the next.
#include "fleet/record_history.hpp"

#include <algorithm>
#include <span>

#include "fleet/fleet_files.hpp"
#include "records/safe_file.hpp"

namespace korax {

namespace {

constexpr std::size_t kComplaintBytes = 240;

// git's own reason: its "fatal:" or "error:" line, else its last line; control bytes dropped.
std::string Complaint(std::string_view errors) {
  std::string_view chosen;
  while (!errors.empty()) {
    const std::size_t end = std::min(errors.find('\n'), errors.size());
    const std::string_view line = errors.substr(0, end);
    errors.remove_prefix(std::min(end + 1, errors.size()));
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    if (line.rfind("fatal:", 0) == 0 || line.rfind("error:", 0) == 0) {
      chosen = line;
      break;
    }
    chosen = line;
  }
  std::string text;
  for (const char c : chosen) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) text += c;
    if (text.size() >= kComplaintBytes) break;
  }
  return text;
}

// Runs the git steps of one commit, the first failure kept.
class Git {
 public:
  Git(ProgramRunner& programs, const HistoryCommit& commit)
      : programs_(programs),
        directory_(commit.directory),
        environment_(GitEnvironment(commit.host)) {}

  // True when git ended with status 0; its output in `output`.
  bool Step(std::string_view step, std::vector<std::string> args, std::string* output = nullptr) {
    if (!error_.empty()) return false;
    ProgramCall call{"git", std::move(args), directory_, environment_, kGitStepSeconds};
    const ProgramResult result = programs_.Run(call);
    switch (result.end) {
      case ProgramEnd::kExited:
        if (result.status == 0) {
          if (output != nullptr) *output = result.output;
          return true;
        }
        error_ = "git " + std::string(step) + ": ";
        error_ += Complaint(result.errors).empty() ? "exit status " + std::to_string(result.status)
                                                   : Complaint(result.errors);
        return false;
      case ProgramEnd::kNotStarted:
        error_ = Complaint(result.errors);
        return false;
      case ProgramEnd::kTimedOut:
        error_ = "git " + std::string(step) + " did not finish within " +
                 std::to_string(static_cast<int>(kGitStepSeconds)) + " s";
        return false;
      case ProgramEnd::kSignalled:
        error_ =
            "git " + std::string(step) + " was ended by signal " + std::to_string(result.status);
        return false;
    }
    return false;
  }
  void Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
  }
  const std::string& error() const { return error_; }

 private:
  ProgramRunner& programs_;
  std::string directory_;
  std::vector<std::string> environment_;
  std::string error_;
};

bool WriteGitignore(FileSystem& files, const std::string& path) {
  FileFacts like;
  like.kind = FileKind::kRegular;
  like.mode = 0644;
  like.owner = like.group = kSameId;
  SaveReport report;
  SafeFile file(files, report, path, like);
  if (!file.Begin()) return false;
  file.writer().PutRaw(std::span(reinterpret_cast<const std::uint8_t*>(kRecordsGitignore.data()),
                                 kRecordsGitignore.size()));
  return file.Commit();
}

// The names in a -z list.
std::vector<std::string> Names(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const std::size_t end = std::min(list.find('\0'), list.size());
    if (end > 0) names.emplace_back(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return names;
}

}  // namespace

HistoryCommit RunCommit(const FleetReport& report, const Inventory& inventory,
                        const std::string& host) {
  HistoryCommit commit{inventory.records, {}, {}, CommitMessage(report), host};
  for (std::size_t i = 0; i < inventory.drives.size(); ++i) {
    const FleetDrive& drive = inventory.drives[i];
    const DriveReport* found = i < report.drives.size() ? &report.drives[i] : nullptr;
    for (const bool table : {false, true}) {
      if (table && !drive.table) continue;
      const std::string name = FleetRecordName(drive.name, table ? "DTL" : "PRM");
      commit.files.push_back(name);
      if (found == nullptr) continue;
      const bool saved =
          found->outcome == DriveOutcome::kSaved ||
          (found->outcome == DriveOutcome::kChanged &&
           std::any_of(found->changes.begin(), found->changes.end(),
                       [table](const ValueChange& change) { return change.table == table; }));
      if (saved) commit.changed.push_back(name);
    }
  }
  return commit;
}

std::vector<std::string> GitEnvironment(const std::string& host) {
  const std::string address = "korax@" + (host.empty() ? std::string("localhost") : host);
  return {
      "PATH=/usr/local/bin:/usr/bin:/bin",
      "LC_ALL=C",
      "GIT_CONFIG_GLOBAL=/dev/null",
      "GIT_TERMINAL_PROMPT=0",
      "GIT_AUTHOR_NAME=korax",
      "GIT_AUTHOR_EMAIL=" + address,
      "GIT_COMMITTER_NAME=korax",
      "GIT_COMMITTER_EMAIL=" + address,
  };
}

SideOutcome CommitRecords(ProgramRunner& programs, FileSystem& files, const HistoryCommit& commit) {
  SideOutcome outcome{true, false, {}, {}};
  Git git(programs, commit);
  const std::string root = commit.directory.empty() ? std::string(".") : commit.directory;
  // A drive that has never been read whole has no file yet.
  std::vector<std::string> paths;
  for (const std::string& name : commit.files) {
    if (files.Facts(root + "/" + name).kind == FileKind::kRegular) paths.push_back(name);
  }
  if (files.Facts(root + "/.git").kind == FileKind::kMissing) {
    // The directory's own history, never that of a work tree it happens to lie in.
    git.Step("init", {"-c", "init.defaultBranch=main", "init", "-q"});
    const std::string ignore = root + "/.gitignore";
    if (git.error().empty() && files.Facts(ignore).kind == FileKind::kMissing &&
        !WriteGitignore(files, ignore)) {
      git.Fail("cannot write " + ignore);
    }
    if (files.Facts(ignore).kind == FileKind::kRegular) paths.insert(paths.begin(), ".gitignore");
  }
  std::vector<std::string> args = {"add", "--"};
  args.insert(args.end(), paths.begin(), paths.end());
  if (!paths.empty()) git.Step("add", args);
  std::string staged;
  args = {"diff", "--cached", "--name-only", "-z", "--"};
  args.insert(args.end(), paths.begin(), paths.end());
  if (!paths.empty()) git.Step("diff", args, &staged);
  if (!git.error().empty()) {
    outcome.error = git.error();
    return outcome;
  }
  const std::vector<std::string> differing = Names(staged);
  if (differing.empty()) {
    outcome.done = true;
    return outcome;
  }

  // A file that differs though the run did not change it holds what a run before saved and
  // could not commit.
  std::string message = commit.message;
  std::string earlier;
  for (const std::string& name : differing) {
    if (name == ".gitignore") continue;
    if (std::find(commit.changed.begin(), commit.changed.end(), name) != commit.changed.end()) {
      continue;
    }
    earlier += name + ": saved by an earlier run, not committed then\n";
  }
  // A run that changed nothing commits what earlier runs saved, or on the first run the new
  // work tree's .gitignore alone.
  if (message.empty()) {
    message = earlier.empty() ? "korax fleet: the records' history begins\n"
                              : "korax fleet: records saved by earlier runs\n\n";
  }
  message += earlier;
  args = {"commit", "-q", "-m", message, "--"};
  args.insert(args.end(), differing.begin(), differing.end());
  git.Step("commit", args);
  std::string id;
  git.Step("rev-parse", {"rev-parse", "--short", "HEAD"}, &id);
  if (!git.error().empty()) {
    outcome.error = git.error();
    return outcome;
  }
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
  outcome.done = true;
  outcome.what = id;
  return outcome;
}

}  // namespace korax
