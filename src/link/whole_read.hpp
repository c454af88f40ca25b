// The one rule for a whole read of the drive (the 64 parameters, the data table, the status
// items, a command asked again and again): the line brought to rest first, each answer in its
// turn, nothing after the last. A read that breaks it is out of step: its answers are not the
// answers to its questions (another drive answering, an echo, a line the drive sent unasked, a
// stream left on).
#pragma once

#include <cstdint>

#include "link/drive_line.hpp"

namespace korax {

// The line is at rest once no byte came for this many character times and the drive's
// turnaround; a drive that does not stop for kStillSendingNs is still sending.
inline constexpr std::int64_t kRestQuietBytes = 4;
inline constexpr std::int64_t kDriveTurnaroundNs = 10'000'000;
inline constexpr std::int64_t kStillSendingNs = 1'000'000'000;

// Thrown by a whole read out of step when the line's manner says to stop.
struct LineOutOfStep {
  LineStep step;
};

// Drops what waits on the line, and goes on dropping until the line has been quiet for the
// rest's time; a lone CR goes out first when the manner asks for it. False when the drive was
// still sending after kStillSendingNs.
bool BringLineToRest(DriveLine& line);

// A whole read from its first question to its last answer. Each step notes in line.step where
// the line was first seen out of step, and throws LineOutOfStep then if the manner says so.
class WholeRead {
 public:
  // Clears line.step and brings the line to rest.
  explicit WholeRead(DriveLine& line);
  WholeRead(const WholeRead&) = delete;
  WholeRead& operator=(const WholeRead&) = delete;

  // Right before question `n` goes out: bytes already waiting are no answer to it. They stay
  // where they are (the tools take them as the answer).
  void Asking(int n);
  // After the last answer, of `answer_length` characters: waits about one answer's time for a
  // line that should not come. What comes stays on the line.
  void Done(int answer_length);
  // After a question the drive answers only when it refuses it (a write): waits as Done does,
  // about one answer of `length` characters' time; true when a byte came, which stays on the
  // line as the start of that answer.
  bool AnswerComes(int length);

 private:
  void OutOfStep(StepFault fault);

  DriveLine& line_;
  int question_ = 0;
};

}  // namespace korax
