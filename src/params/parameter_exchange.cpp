// Reading the 64 parameters from the drive and writing them back.
#include <array>
#include <span>

#include "editor/value_text.hpp"
#include "link/drive_exchange.hpp"
#include "link/whole_read.hpp"
#include "link/work_progress.hpp"
#include "params/parameter_set.hpp"
#include "params/parameter_tool.hpp"

namespace korax {

namespace {

constexpr int kTensDigits = 7;  // 0 to 6
constexpr int kUnitsDigits = 10;

// Walks 00 to 63 as the drive numbers them: tens 0 to 6, units 0 to 9, stopping after 63.
template <typename Body>
void ForEachParameterNumber(Body body) {
  for (int tens = 0; tens < kTensDigits; ++tens) {
    for (int units = 0; units < kUnitsDigits; ++units) {
      const int n = tens * kUnitsDigits + units;
      if (n >= static_cast<int>(kParameterCount)) return;
      body(n, static_cast<std::uint8_t>('0' + tens), static_cast<std::uint8_t>('0' + units));
    }
  }
}

}  // namespace

void ReadParameterSet(Korax& k) {
  WorkProgress progress(k.line, Work::kReadingParameters, kParameterCount);
  WholeRead read(k.line);
  int length = 0;
  ForEachParameterNumber([&](int n, std::uint8_t tens, std::uint8_t units) {
    progress.Done(static_cast<std::uint32_t>(n));
    read.Asking(n);
    k.line.CommandBuffer[0] = '#';
    k.line.CommandBuffer[1] = tens;
    k.line.CommandBuffer[2] = units;
    k.line.CommandBuffer[3] = kCr;
    SendCommand(k.line, 3);
    length = ReceiveAnswerUntimed(k.line);
    // An answer longer than a slot holds is cut to its first 11 characters: the user still
    // sees what the drive sent as far as it fits, and no byte lands past the slot.
    const auto slot = static_cast<std::size_t>(n);
    k.cut.parameters[slot] = StoreAnswer(k, length, k.ParameterTable[slot]);
  });
  read.Done(length);
  // Out of step, any value may be another parameter's: none goes back unless typed anew.
  if (k.line.step.fault != StepFault::kNone) k.cut.parameters.fill(true);
}

void SendParameterSet(Korax& k) {
  WorkProgress progress(k.line, Work::kSendingParameters, kParameterCount);
  ForEachParameterNumber([&k, &progress](int n, std::uint8_t tens, std::uint8_t units) {
    progress.Done(static_cast<std::uint32_t>(n));
    // A value cut on reading is not the drive's: writing it would change what nobody touched.
    if (k.cut.parameters[static_cast<std::size_t>(n)]) return;
    // "#nn=", the value's characters (11 at most) and the CR, sent as one line.
    std::array<std::uint8_t, 4 + kValueSlotBytes> line{'#', tens, units, '='};
    std::size_t length = 4;
    for (char c : ValueChars(k.ParameterTable[static_cast<std::size_t>(n)])) {
      line[length++] = static_cast<std::uint8_t>(c);
    }
    line[length++] = kCr;
    SendLine(k.line, std::span(line).first(length));
  });
}

}  // namespace korax
