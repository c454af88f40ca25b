// The whole-line switch's state.
#include "host/whole_line_switch.hpp"

namespace korax {

void WholeLineSwitch::Collecting(bool collecting) {
  collecting_ = collecting;
  if (collecting) quiet_since_hold_ = false;
}

void WholeLineSwitch::Reset() {
  // collecting_ is kept, so a device reopened during a collection can ask for whole lines again.
  whole_lines_ = false;
  quiet_since_hold_ = false;
}

void WholeLineSwitch::BytesCame(std::int64_t now_ns) {
  quiet_since_hold_ = false;
  if (whole_lines_) hold_until_ns_ = now_ns + kLineHoldNs;
}

void WholeLineSwitch::HoldEnded() {
  whole_lines_ = false;
  quiet_since_hold_ = true;
}

void WholeLineSwitch::LinesOn(std::int64_t now_ns) {
  whole_lines_ = true;
  // The hold runs even if no byte follows: switched on at 5 ms, it ends at 25 ms.
  hold_until_ns_ = now_ns + kLineHoldNs;
}

std::optional<std::int64_t> WholeLineSwitch::deadline_ns() const {
  // hold_until_ns_ keeps a stale time once whole lines end.
  if (!whole_lines_) return std::nullopt;
  return hold_until_ns_;
}

}  // namespace korax
