// The end of a program whose memory ran out.
#include "host/out_of_memory.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "host/signals.hpp"
#include "host/write_all.hpp"

namespace korax {

namespace {

const char* g_program = "korax";

[[noreturn]] void OnTerminate() {
  if (const std::exception_ptr thrown = std::current_exception()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
      RestoreBeforeCrash();
      TellOutOfMemory(g_program);
      _exit(kOutOfMemoryStatus);
    } catch (...) {
    }
  }
  std::abort();
}

}  // namespace

void TellOutOfMemory(const char* program) {
  constexpr const char kTail[] = ": out of memory\n";
  WriteAll(STDERR_FILENO, program, std::strlen(program));
  WriteAll(STDERR_FILENO, kTail, sizeof kTail - 1);
}

void EndCleanlyWhenMemoryRunsOut(const char* program) {
  g_program = program;
  std::set_terminate(OnTerminate);
}

}  // namespace korax
