// Memory that runs out where no exception may pass: the program ends with its status and one
// line, not by abort.
#include "host/out_of_memory.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <new>
#include <string>

namespace korax {
namespace {

// An allocation that fails, out of the compiler's sight.
void (*volatile g_fail_to_allocate)() = [] { throw std::bad_alloc(); };

// Its destructor fails to allocate, as a library's container does that allocates while the
// stack unwinds; destructors are noexcept, so this is std::terminate.
struct AllocatesWhenDestroyed {
  ~AllocatesWhenDestroyed() { g_fail_to_allocate(); }
};

TEST(OutOfMemory, ABadAllocNothingCanCatchEndsWithItsStatusAndOneLine) {
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err[1], STDERR_FILENO);
    EndCleanlyWhenMemoryRunsOut("korax");
    { AllocatesWhenDestroyed dies; }
    _exit(0);
  }
  close(err[1]);
  std::string said;
  char buffer[256];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  close(err[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), kOutOfMemoryStatus);
  EXPECT_EQ(said, "korax: out of memory\n");
}

}  // namespace
}  // namespace korax
