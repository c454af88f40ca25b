// Programs run for the fleet: the environment given and nothing else, their streams caught
// within bounds, their directory, their exit, and a time limit that stops them with whatever
// they started.
#include "host/spawned_programs.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "host/signals.hpp"
#include "korax.hpp"
#include "support/ended_by_term.hpp"
#include "support/process_ended.hpp"
#include "support/scratch_dir.hpp"

namespace korax {
namespace {

ProgramCall Call(std::string program, std::vector<std::string> args, double seconds = 10) {
  return ProgramCall{std::move(program), std::move(args), "", {"PATH=/usr/bin:/bin"}, seconds};
}

TEST(SpawnedPrograms, ItsOutputErrorsAndExitStatus) {
  SpawnedPrograms programs;
  const ProgramResult result = programs.Run(Call("sh", {"-c", "echo out; echo err >&2; exit 3"}));
  EXPECT_EQ(result.end, ProgramEnd::kExited);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.output, "out\n");
  EXPECT_EQ(result.errors, "err\n");
}

TEST(SpawnedPrograms, OnlyTheEnvironmentItIsGivenInItsDirectory) {
  testing::ScratchDir dir("korax-programs");
  setenv("GIT_DIR", "/somewhere/else", 1);  // ours, not the program's
  SpawnedPrograms programs;
  ProgramCall call = Call("sh", {"-c", "env | sort; pwd"});
  call.environment.push_back("X=1");
  call.directory = dir.path().string();
  const ProgramResult result = programs.Run(call);
  unsetenv("GIT_DIR");
  EXPECT_EQ(result.status, 0) << result.errors;
  // The shell adds PWD (and maybe SHLVL and _) of its own; nothing of ours comes along.
  EXPECT_EQ(result.output.find("GIT_DIR"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("PATH=/usr/bin:/bin\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("X=1\n"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.substr(result.output.rfind('\n', result.output.size() - 2) + 1),
            std::filesystem::canonical(dir.path()).string() + "\n");
}

TEST(SpawnedPrograms, AProgramNotOnItsPathIsNotStarted) {
  SpawnedPrograms programs;
  const ProgramResult missing = programs.Run(Call("no-such-program-here", {}));
  EXPECT_EQ(missing.end, ProgramEnd::kNotStarted);
  EXPECT_EQ(missing.errors,
            "no-such-program-here is not installed (not found on the PATH it runs with)");
  ProgramCall no_path = Call("sh", {"-c", "true"});
  no_path.environment = {"PATH=/nonexistent"};
  EXPECT_EQ(programs.Run(no_path).end, ProgramEnd::kNotStarted);
}

TEST(SpawnedPrograms, TheTimeLimitStopsItWithWhatItStarted) {
  testing::ScratchDir dir("korax-programs");
  SpawnedPrograms programs;
  const std::string pid_file = dir.Path("child.pid");
  const auto start = std::chrono::steady_clock::now();
  const ProgramResult result = programs.Run(
      Call("sh", {"-c", "sleep 30 & echo $! > " + pid_file + "; echo started; wait"}, 0.3));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.end, ProgramEnd::kTimedOut);
  EXPECT_EQ(result.output, "started\n");
  EXPECT_LT(took, std::chrono::seconds(5));
  const pid_t grandchild = std::stoi(dir.Read("child.pid"));
  for (int i = 0; i < 100 && !testing::ProcessEnded(grandchild); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(testing::ProcessEnded(grandchild)) << "the sleep it started was left running";
}

TEST(SpawnedPrograms, OutputBeyondItsBoundIsReadAndDropped) {
  SpawnedPrograms programs;
  const ProgramResult result =
      programs.Run(Call("sh", {"-c", "head -c 3000000 /dev/zero; head -c 40000 /dev/zero >&2"}));
  EXPECT_EQ(result.end, ProgramEnd::kExited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output.size(), kProgramOutputLimit);
  EXPECT_EQ(result.errors.size(), kProgramErrorsLimit);
}

TEST(SpawnedPrograms, ASignalOfItsOwnIsTold) {
  SpawnedPrograms programs;
  const ProgramResult result = programs.Run(Call("sh", {"-c", "kill -KILL $$"}));
  EXPECT_EQ(result.end, ProgramEnd::kSignalled);
  EXPECT_EQ(result.status, SIGKILL);
}

TEST(SpawnedPrograms, AnEndingSignalOfOursStopsTheProgramAndEndsTheRun) {
  testing::ScratchDir dir("korax-programs");
  const std::string pid_file = dir.Path("sh.pid");
  EXPECT_TRUE(testing::EndedByTerm([&pid_file] {
    SpawnedPrograms programs;
    programs.Run(Call("sh", {"-c", "echo $$ > " + pid_file + "; kill -TERM $PPID; sleep 30"}));
  })) << "the run did not end by the signal";
  EXPECT_TRUE(testing::ProcessEnded(std::stoi(dir.Read("sh.pid")))) << "the program ran on";
}

}  // namespace
}  // namespace korax
