// The records directory's history, with the real git: made a work tree of its own, the run's
// files committed together with the run's changes as the message, nothing when nothing
// changed; and what the report says when git fails.
#include "fleet/record_history.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "fleet/drive_reports.hpp"
#include "host/file_system.hpp"
#include "host/spawned_programs.hpp"
#include "support/scratch_dir.hpp"

namespace korax {
namespace {

// git run in the records directory as the history runs it, for what the test looks at.
std::string Git(const std::string& directory, std::vector<std::string> args) {
  SpawnedPrograms programs;
  const ProgramResult result =
      programs.Run({"git", std::move(args), directory, GitEnvironment("test"), 30});
  EXPECT_EQ(result.status, 0) << result.errors;
  return result.output;
}

class RecordHistory : public ::testing::Test {
 protected:
  HistoryCommit Commit(std::vector<std::string> changed, std::string message) {
    return {dir.path().string(),
            {"a.prm", "a.dtl", "b.prm"},
            std::move(changed),
            std::move(message),
            "service-pc-3"};
  }
  SideOutcome Run(const HistoryCommit& commit) { return CommitRecords(programs, files, commit); }

  testing::ScratchDir dir{"korax-history"};
  SpawnedPrograms programs;
  PosixFileSystem files;
};

TEST_F(RecordHistory, TheFirstRunMakesAWorkTreeAndCommitsTheRecords) {
  dir.Write("a.prm", "S1001\r\n#00=1\r\n");
  dir.Write("a.prm.bak", "S1001\r\n#00=0\r\n");
  dir.Write("a.dtl", "S1001\r\n");
  // b has never been read whole: it has no file yet.
  const SideOutcome outcome =
      Run(Commit({"a.prm", "a.dtl"}, "korax fleet backup: 1 first backup\n\na: first backup\n"));
  ASSERT_TRUE(outcome.done) << outcome.error;
  EXPECT_FALSE(outcome.what.empty());
  const std::string d = dir.path().string();
  EXPECT_EQ(Git(d, {"rev-parse", "--short", "HEAD"}), outcome.what + "\n");
  EXPECT_EQ(Git(d, {"log", "--format=%an <%ae>|%cn <%ce>|%B"}),
            "korax <korax@service-pc-3>|korax <korax@service-pc-3>|korax fleet backup: 1 first "
            "backup\n\na: first backup\n\n");
  // The backups stay out: git holds every earlier version.
  EXPECT_EQ(Git(d, {"ls-files"}), ".gitignore\na.dtl\na.prm\n");
  EXPECT_EQ(dir.Read(".gitignore"), "*.bak\n");
  EXPECT_EQ(Git(d, {"rev-parse", "--abbrev-ref", "HEAD"}), "main\n");
}

TEST_F(RecordHistory, OneCommitPerRunAndNoneWhenNothingChanged) {
  dir.Write("a.prm", "S1001\r\n#04=300\r\n");
  ASSERT_TRUE(Run(Commit({"a.prm"}, "first\n")).done);
  const SideOutcome same = Run(Commit({}, ""));
  EXPECT_TRUE(same.done) << same.error;
  EXPECT_EQ(same.what, "");
  dir.Write("a.prm", "S1001\r\n#04=280\r\n");
  dir.Write("b.prm", "S1002\r\n#04=1\r\n");
  const std::string message =
      "korax fleet backup: 1 drive changed, 1 first backup\n\na: #04 current limit 300 -> 280\n"
      "b: first backup\n";
  const SideOutcome changed = Run(Commit({"a.prm", "b.prm"}, message));
  ASSERT_TRUE(changed.done) << changed.error;
  const std::string d = dir.path().string();
  EXPECT_EQ(Git(d, {"rev-list", "--count", "HEAD"}), "2\n");
  EXPECT_EQ(Git(d, {"log", "-1", "--format=%B"}), message + "\n");
  EXPECT_EQ(Git(d, {"show", "--format=", "--name-only", "HEAD"}), "a.prm\nb.prm\n");
  // What the drive's history shows.
  const std::string history = Git(d, {"log", "-p", "--format=%s", "a.prm"});
  EXPECT_NE(history.find("-#04=300\r\n+#04=280\r\n"), std::string::npos) << history;
}

TEST_F(RecordHistory, AFileOnlyAnEarlierRunChangedGoesInWithANote) {
  dir.Write("a.prm", "S1001\r\n#04=300\r\n");
  ASSERT_TRUE(Run(Commit({"a.prm"}, "first\n")).done);
  // A run saved b and a's change, but its git failed; tonight nothing changed.
  dir.Write("a.prm", "S1001\r\n#04=280\r\n");
  dir.Write("b.prm", "S1002\r\n");
  const SideOutcome tonight = Run(Commit({}, ""));
  ASSERT_TRUE(tonight.done) << tonight.error;
  EXPECT_EQ(Git(dir.path().string(), {"log", "-1", "--format=%B"}),
            "korax fleet: records saved by earlier runs\n\n"
            "a.prm: saved by an earlier run, not committed then\n"
            "b.prm: saved by an earlier run, not committed then\n\n");
}

// A run's commit: every drive's record files, those the run saved as changed, its message.
TEST(RunCommit, TheFilesOfEveryDriveAndThoseTheRunSaved) {
  Inventory inventory;
  inventory.records = "/var/lib/korax/records";
  for (const char* name : {"press3", "press4", "press5", "press6"}) {
    FleetDrive& drive = inventory.drives.emplace_back();
    drive.name = name;
  }
  inventory.drives[1].table = false;
  FleetReport report;
  DriveReport changed = testing::ChangedSpindle();
  changed.name = "press3";
  changed.changes.pop_back();  // the parameters only
  DriveReport first = testing::DriveNamed("press4", DriveOutcome::kSaved, 1);
  report.drives = {changed, first, testing::DriveNamed("press5", DriveOutcome::kUnchanged, 1),
                   testing::DriveNamed("press6", DriveOutcome::kFailed, 1)};
  const HistoryCommit commit = RunCommit(report, inventory, "hall-2");
  EXPECT_EQ(commit.directory, "/var/lib/korax/records");
  EXPECT_EQ(commit.files,
            (std::vector<std::string>{"press3.prm", "press3.dtl", "press4.prm", "press5.prm",
                                      "press5.dtl", "press6.prm", "press6.dtl"}));
  EXPECT_EQ(commit.changed, (std::vector<std::string>{"press3.prm", "press4.prm"}));
  EXPECT_EQ(commit.message, CommitMessage(report));
  EXPECT_EQ(commit.host, "hall-2");
}

TEST_F(RecordHistory, TheRecordsHaveAHistoryOfTheirOwnInsideAnotherWorkTree) {
  const std::string outer = dir.path().string();
  Git(outer, {"init", "-q"});
  std::filesystem::create_directory(dir.path() / "records");
  dir.Write("records/a.prm", "S1\r\n");
  const SideOutcome outcome =
      CommitRecords(programs, files, {outer + "/records", {"a.prm"}, {"a.prm"}, "first\n", "pc"});
  ASSERT_TRUE(outcome.done) << outcome.error;
  EXPECT_EQ(Git(outer + "/records", {"rev-parse", "--show-toplevel"}),
            std::filesystem::canonical(dir.path() / "records").string() + "\n");
}

TEST_F(RecordHistory, OurEnvironmentCannotSendTheCommitElsewhere) {
  dir.Write("a.prm", "S1\r\n");
  setenv("GIT_DIR", (dir.path() / "elsewhere").c_str(), 1);
  setenv("GIT_WORK_TREE", "/", 1);
  const SideOutcome outcome = Run(Commit({"a.prm"}, "first\n"));
  unsetenv("GIT_DIR");
  unsetenv("GIT_WORK_TREE");
  ASSERT_TRUE(outcome.done) << outcome.error;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / ".git"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "elsewhere"));
}

// A git that fails as told at one of its steps.
class FailingGit : public ProgramRunner {
 public:
  FailingGit(std::string step, ProgramResult result) : step_(std::move(step)), result_(result) {}
  ProgramResult Run(const ProgramCall& call) override {
    calls.push_back(call);
    const std::string& step = call.args[0] == "-c" ? call.args[2] : call.args[0];
    if (step == step_) return result_;
    ProgramResult fine{ProgramEnd::kExited, 0, "", ""};
    if (step == "diff") fine.output = std::string("a.prm") + '\0';
    if (step == "rev-parse") fine.output = "abc1234\n";
    return fine;
  }
  std::vector<ProgramCall> calls;

 private:
  std::string step_;
  ProgramResult result_;
};

TEST_F(RecordHistory, AGitThatFailsIsToldAndTheRecordsStay) {
  dir.Write("a.prm", "S1001\r\n#04=280\r\n");
  struct Case {
    std::string step;
    ProgramResult result;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"init",
       {ProgramEnd::kNotStarted, -1, "",
        "git is not installed (not found on the PATH it runs with)"},
       "git is not installed (not found on the PATH it runs with)"},
      {"add",
       {ProgramEnd::kExited, 128, "",
        "fatal: detected dubious ownership in repository at '/r'\nTo add an exception...\n"},
       "git add: fatal: detected dubious ownership in repository at '/r'"},
      {"commit",
       {ProgramEnd::kExited, 1, "", "hint: one\nerror: unable to write index\nhint: two\n"},
       "git commit: error: unable to write index"},
      {"commit", {ProgramEnd::kExited, 1, "", ""}, "git commit: exit status 1"},
      {"commit", {ProgramEnd::kTimedOut, -1, "", ""}, "git commit did not finish within 60 s"},
      {"diff", {ProgramEnd::kSignalled, 9, "", ""}, "git diff was ended by signal 9"},
  };
  for (const Case& c : cases) {
    FailingGit git(c.step, c.result);
    const SideOutcome outcome = CommitRecords(git, files, Commit({"a.prm"}, "first\n"));
    EXPECT_FALSE(outcome.done) << c.step;
    EXPECT_EQ(outcome.error, c.error) << c.step;
    EXPECT_EQ(dir.Read("a.prm"), "S1001\r\n#04=280\r\n");
    // Every step runs in the records directory with git's own environment.
    for (const ProgramCall& call : git.calls) {
      EXPECT_EQ(call.program, "git");
      EXPECT_EQ(call.directory, dir.path().string());
      EXPECT_EQ(call.environment, GitEnvironment("service-pc-3"));
      EXPECT_EQ(call.seconds, kGitStepSeconds);
    }
  }
}

TEST(GitEnvironmentTest, FixedAndOfKoraxAlone) {
  EXPECT_EQ(GitEnvironment("pc3"),
            (std::vector<std::string>{
                "PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C", "GIT_CONFIG_GLOBAL=/dev/null",
                "GIT_TERMINAL_PROMPT=0", "GIT_AUTHOR_NAME=korax", "GIT_AUTHOR_EMAIL=korax@pc3",
                "GIT_COMMITTER_NAME=korax", "GIT_COMMITTER_EMAIL=korax@pc3"}));
  EXPECT_EQ(GitEnvironment("").back(), "GIT_COMMITTER_EMAIL=korax@localhost");
}

}  // namespace
}  // namespace korax
