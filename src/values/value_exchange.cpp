// The value tables on the line: "#nn" asks for parameter nn and "#nn=v" sets it; "#DTPT=nn"
// selects an entry, "*DTPT" asks for it and "*DTPT=v" sets it.
#include "values/value_exchange.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "link/drive_exchange.hpp"
#include "link/whole_read.hpp"
#include "link/work_progress.hpp"
#include "values/value_text.hpp"

namespace korax {

namespace {

// The longest head of a command: "#DTPT=" and two digits.
constexpr std::size_t kHeadBytes = 8;

// Writes `text` into `out` from `at`; returns the index behind it.
std::size_t Put(std::span<std::uint8_t> out, std::size_t at, std::string_view text) {
  for (const char c : text) out[at++] = static_cast<std::uint8_t>(c);
  return at;
}

std::size_t PutNumber(const ValueKind& kind, int n, std::span<std::uint8_t> out) {
  const std::size_t at = Put(out, 0, kind.number);
  out[at] = static_cast<std::uint8_t>('0' + n / 10 % 10);
  out[at + 1] = static_cast<std::uint8_t>('0' + n % 10);
  return at + 2;
}

std::size_t PutHead(const ValueKind& kind, int n, std::span<std::uint8_t> out) {
  return kind.selects ? Put(out, 0, kind.value) : PutNumber(kind, n, out);
}

// A line of `length` bytes in CommandBuffer, ended by its CR, sent.
void SendFromCommandBuffer(DriveLine& line, std::size_t length) {
  line.CommandBuffer[length] = kCr;
  SendCommand(line, static_cast<int>(length));
}

void Select(DriveLine& line, const ValueKind& kind, int n) {
  if (kind.selects) SendFromCommandBuffer(line, PutNumber(kind, n, line.CommandBuffer));
}

// Stores an answer of `length` characters from AnswerBuffer in a slot, cut to the 11 that fit;
// true when it was cut. The user still sees what the drive sent as far as it fits, and no byte
// lands past the slot.
bool StoreAnswer(const LineBuffer& answer, int length, ValueText& slot) {
  const std::size_t kept =
      std::min(static_cast<std::size_t>(std::max(length, 0)), kValueSlotBytes - 1);
  std::copy_n(answer.begin(), kept, slot.begin());
  slot[kept] = kCr;
  return length > static_cast<int>(kept);
}

}  // namespace

void ReadValues(DriveLine& line, ValueTable& table) {
  const ValueKind& kind = table.kind;
  WorkProgress progress(line, kind.reading, static_cast<std::uint32_t>(kind.count));
  WholeRead read(line);
  int length = 0;
  for (int n = 0; n < kind.count; ++n) {
    progress.Done(static_cast<std::uint32_t>(n));
    read.Asking(n);
    Select(line, kind, n);
    SendFromCommandBuffer(line, PutHead(kind, n, line.CommandBuffer));
    length = ReceiveAnswerUntimed(line);
    const auto slot = static_cast<std::size_t>(n);
    table.cut[slot] = StoreAnswer(line.AnswerBuffer, length, table[slot]);
  }
  read.Done(length);
  if (line.step.fault != StepFault::kNone) table.cut.fill(true);
}

void SendValues(DriveLine& line, const ValueTable& table) {
  const ValueKind& kind = table.kind;
  WorkProgress progress(line, kind.sending, static_cast<std::uint32_t>(kind.count));
  for (int n = 0; n < kind.count; ++n) {
    progress.Done(static_cast<std::uint32_t>(n));
    // A value cut on reading is not the drive's: writing it would change what nobody touched.
    if (table.cut[static_cast<std::size_t>(n)]) continue;
    Select(line, kind, n);
    // The head, '=', the value's characters (11 at most) and the CR, sent as one line.
    std::array<std::uint8_t, kHeadBytes + 1 + kValueSlotBytes> bytes{};
    std::size_t length = PutHead(kind, n, bytes);
    bytes[length++] = '=';
    length = Put(bytes, length, ValueChars(table[static_cast<std::size_t>(n)]));
    bytes[length++] = kCr;
    SendLine(line, std::span(bytes).first(length));
  }
}

}  // namespace korax
