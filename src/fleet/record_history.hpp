// The records directory's history in git: made a work tree of its own on the first run, the
// run's record files committed together, one commit per run, its message the run's changes.
// git is run as a program, with an environment of its own and a time limit for each step; the
// records are saved before any of this, so a git that fails costs the history of one run, never
// a record, and the report says why.
#pragma once

#include <string>
#include <vector>

#include "fleet/fleet_report.hpp"
#include "fleet/inventory.hpp"
#include "platform/file_system.hpp"
#include "platform/program_runner.hpp"

namespace korax {

inline constexpr double kGitStepSeconds = 60;  // a hook that pushes included
// What the first run puts into a new work tree's .gitignore: git holds every earlier version,
// so the backups a replace keeps stay out of the history.
inline constexpr std::string_view kRecordsGitignore = "*.bak\n";

struct HistoryCommit {
  std::string directory;             // the records directory
  std::vector<std::string> files;    // record files of the run's drives there, by name: each that
                                     // differs from its last commit goes in (also one a failed
                                     // git left out before)
  std::vector<std::string> changed;  // those that the run changed, which the message tells
  std::string message;               // CommitMessage's text
  std::string host;                  // the committer's host, for the address
};

// The commit of a backup run over the inventory's drives: every drive's record files, those
// of its sets that the run saved, the run's message, the host.
HistoryCommit RunCommit(const FleetReport& report, const Inventory& inventory,
                        const std::string& host);

// The environment git runs with: a fixed PATH and locale, no configuration of the user who
// runs korax (the same commit from the timer and from a shell), no questions on a terminal,
// and korax as the author and committer.
std::vector<std::string> GitEnvironment(const std::string& host);

// Commits the files; `what` of the outcome is the new commit's short id, or empty when no file
// differed from its last commit.
SideOutcome CommitRecords(ProgramRunner& programs, FileSystem& files, const HistoryCommit& commit);

}  // namespace korax
