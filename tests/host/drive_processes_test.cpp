// A fleet run's drive jobs as processes (sh in korax's place): many at once, each one's
// report and errors caught, its exit or its signal, stopped or killed with what it started,
// a wait that ends at its time, and every job still running stopped when the run ends.
#include "host/drive_processes.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>

#include "host/monotonic_clock.hpp"
#include "host/signals.hpp"
#include "korax.hpp"
#include "support/ended_by_term.hpp"
#include "support/process_ended.hpp"
#include "support/scratch_dir.hpp"

namespace korax {
namespace {

// Waits until every job has ended (at most 10 s); their ends by job.
std::map<int, JobEnd> AllEnds(DriveJobs& jobs, std::size_t count) {
  std::map<int, JobEnd> ends;
  const std::int64_t limit = MonotonicNowNs() + 10 * kNsPerSecond;
  while (ends.size() < count && MonotonicNowNs() < limit) {
    for (JobEnd& end : jobs.Wait(limit)) ends[end.job] = std::move(end);
  }
  return ends;
}

int Start(DriveJobs& jobs, const std::string& script) {
  std::string error;
  const int job = jobs.Start({"-c", script}, &error);
  EXPECT_GE(job, 0) << error;
  return job;
}

TEST(DriveProcesses, ManyAtOnceEachWithItsOwnOutputAndEnd) {
  DriveProcesses jobs("/bin/sh");
  const int a = Start(jobs, "sleep 0.2; echo '{\"drive\": \"a\"}'; echo warned >&2");
  const int b = Start(jobs, "echo \"$0\"; exit 3");
  const int c = Start(jobs, "kill -SEGV $$");
  const std::int64_t start = MonotonicNowNs();
  std::map<int, JobEnd> ends = AllEnds(jobs, 3);
  ASSERT_EQ(ends.size(), 3U);
  EXPECT_TRUE(ends[a].exited);
  EXPECT_EQ(ends[a].status, 0);
  EXPECT_EQ(ends[a].output, "{\"drive\": \"a\"}\n");
  EXPECT_EQ(ends[a].errors, "warned\n");
  EXPECT_EQ(ends[b].output, "korax\n");  // the job's name is korax's
  EXPECT_EQ(ends[b].status, 3);
  EXPECT_FALSE(ends[c].exited);
  EXPECT_EQ(ends[c].status, SIGSEGV);
  // The three ran at the same time: the slowest's time, not the sum.
  EXPECT_LT(MonotonicNowNs() - start, 5 * kNsPerSecond);
}

// A job that has ended is told as soon as it ends, even where what it started would hold its
// output open.
TEST(DriveProcesses, AJobIsDoneWhenItEndsWhateverItLeftRunning) {
  DriveProcesses jobs("/bin/sh");
  const int job = Start(jobs, "sleep 30 & echo done; exit 5");
  const std::int64_t start = MonotonicNowNs();
  std::map<int, JobEnd> ends = AllEnds(jobs, 1);
  ASSERT_EQ(ends.count(job), 1U);
  EXPECT_EQ(ends[job].status, 5);
  EXPECT_EQ(ends[job].output, "done\n");
  EXPECT_LT(MonotonicNowNs() - start, 2 * kNsPerSecond);
}

TEST(DriveProcesses, AWaitEndsAtItsTimeAndAJobIsToldOnce) {
  DriveProcesses jobs("/bin/sh");
  const int job = Start(jobs, "sleep 0.3");
  const std::int64_t start = MonotonicNowNs();
  EXPECT_TRUE(jobs.Wait(start + 50'000'000).empty());
  EXPECT_GE(MonotonicNowNs() - start, 50'000'000);
  EXPECT_EQ(AllEnds(jobs, 1).count(job), 1U);
  EXPECT_TRUE(jobs.Wait(MonotonicNowNs() + 20'000'000).empty());
}

TEST(DriveProcesses, AStopIsATermAndAKillAKillOfTheWholeGroup) {
  testing::ScratchDir dir("korax-jobs");
  DriveProcesses jobs("/bin/sh");
  // One that ends on SIGTERM as korax does, after what it is sending; one that takes no
  // notice and has started a child of its own.
  const int polite = Start(jobs, "trap 'echo finished >&2; exit 143' TERM; sleep 30 & wait");
  const int deaf =
      Start(jobs, "trap '' TERM; sleep 30 & echo $! > " + dir.Path("child") + "; wait; wait");
  while (!std::filesystem::exists(dir.Path("child"))) SleepUntilNs(MonotonicNowNs() + 5'000'000);
  SleepUntilNs(MonotonicNowNs() + 100'000'000);  // the traps are set
  jobs.Stop(polite);
  jobs.Stop(deaf);
  std::vector<JobEnd> ended;
  const std::int64_t limit = MonotonicNowNs() + 5 * kNsPerSecond;
  while (ended.empty() && MonotonicNowNs() < limit) ended = jobs.Wait(limit);
  ASSERT_EQ(ended.size(), 1U);
  EXPECT_EQ(ended[0].job, polite);
  EXPECT_EQ(ended[0].status, 143);
  EXPECT_EQ(ended[0].errors, "finished\n");
  EXPECT_TRUE(jobs.Wait(MonotonicNowNs() + 200'000'000).empty()) << "the deaf one ran on";
  jobs.Kill(deaf);
  std::map<int, JobEnd> ends = AllEnds(jobs, 1);
  ASSERT_EQ(ends.count(deaf), 1U);
  EXPECT_EQ(ends[deaf].status, SIGKILL);
  EXPECT_TRUE(testing::ProcessEnded(std::stoi(dir.Read("child")))) << "its child ran on";
}

TEST(DriveProcesses, TheJobsStillRunningAreStoppedWhenTheRunEnds) {
  testing::ScratchDir dir("korax-jobs");
  pid_t polite = -1;
  pid_t deaf = -1;
  {
    DriveProcesses jobs("/bin/sh", 200'000'000);
    Start(jobs, "echo $$ > " + dir.Path("polite") + "; sleep 30");
    Start(jobs, "trap '' TERM; echo $$ > " + dir.Path("deaf") + "; while :; do sleep 1; done");
    while (!std::filesystem::exists(dir.Path("polite")) ||
           !std::filesystem::exists(dir.Path("deaf"))) {
      SleepUntilNs(MonotonicNowNs() + 5'000'000);
    }
    SleepUntilNs(MonotonicNowNs() + 100'000'000);
    polite = std::stoi(dir.Read("polite"));
    deaf = std::stoi(dir.Read("deaf"));
  }
  EXPECT_TRUE(testing::ProcessEnded(polite));
  EXPECT_TRUE(testing::ProcessEnded(deaf));
}

// More jobs at once than the descriptors a process is given by default would allow.
TEST(DriveProcesses, AsManyJobsAtOnceAsTheSystemAllows) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max < 256) _exit(0);  // nothing to show here
    limit.rlim_cur = 32;
    setrlimit(RLIMIT_NOFILE, &limit);
    DriveProcesses jobs("/bin/sh");
    constexpr int kJobs = 40;
    for (int i = 0; i < kJobs; ++i) {
      std::string error;
      if (jobs.Start({"-c", "sleep 0.5"}, &error) < 0) _exit(1);
    }
    _exit(AllEnds(jobs, kJobs).size() == kJobs ? 0 : 2);
  }
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(DriveProcesses, AnEndingSignalOfOursEndsTheWait) {
  EXPECT_TRUE(testing::EndedByTerm([] {
    DriveProcesses jobs("/bin/sh");
    std::string error;
    jobs.Start({"-c", "kill -TERM $PPID; sleep 30"}, &error);
    jobs.Wait(MonotonicNowNs() + 20 * kNsPerSecond);
  })) << "the wait did not end by the signal";
}

}  // namespace
}  // namespace korax
