// Another program run as our child: started without a shell in a session of its own (so it
// never reaches for our terminal and can be stopped whole), with none of our signal set-up and
// none of our descriptors but the three it is given; stopped with whatever it started.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace korax {

struct ChildStart {
  // argv[0] is looked for on our PATH unless it holds a '/'.
  std::vector<std::string> argv;
  // The file run in place of argv[0]'s (korax itself: /proc/self/exe); empty: argv[0]'s.
  std::string program;
  // NAME=value, the whole of its environment; null: ours.
  const std::vector<std::string>* environment = nullptr;
  std::string directory;  // where it runs; empty: where we do
  // Its standard input, output and error; -1 is /dev/null.
  int input = -1;
  int output = -1;
  int errors = -1;
  // A crash of ours ends its group too (the one child run at a time); children run many at
  // once end on their own.
  bool ended_by_our_crash = true;
};

// 0 with the child's id in `pid` (also its session's and process group's), or the errno that
// kept it from starting.
int StartChild(const ChildStart& start, pid_t& pid);

// Ends the child and whatever it started: asked first, then killed; reaped within a bounded
// time.
void StopChild(pid_t pid);

// The child is gone and reaped: a crash no longer needs to end its group.
void ForgetChild();

// How much of another program's words a message keeps.
inline constexpr std::size_t kReasonBytes = 240;

// Another program's words, fit for one line of a log and of a terminal: lines joined, control
// characters shown escaped, cut to a reasonable length.
std::string OneLine(std::string_view raw);

}  // namespace korax
