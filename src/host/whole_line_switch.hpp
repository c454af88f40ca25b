// When a serial device hands over whole lines. While an answer is collected up to its CR, the
// line discipline keeps the bytes before a CR or LF and wakes the program once, at the line's
// end, instead of at every byte. Bytes without a line end are held kLineHoldNs at most (as a
// USB adapter's latency timer holds them), and the device goes back to byte by byte once that
// long has passed without a line end. This decides; the device does the switching. Pure.
#pragma once

#include <cstdint>
#include <optional>

namespace korax {

class WholeLineSwitch {
 public:
  static constexpr std::int64_t kLineHoldNs = 20'000'000;

  bool whole_lines() const { return whole_lines_; }

  // An answer is being collected, or no longer. Ending a collection leaves whole lines on until
  // the hold runs out: answers that follow each other come as whole lines without a settings
  // change between them. A new one may ask for whole lines again even on a quiet line.
  void Collecting(bool collecting);
  // The device was just opened, byte by byte.
  void Reset();
  // The device was set byte by byte from outside this switch (a new bit rate).
  void Raw() { whole_lines_ = false; }
  // Bytes came in: with whole lines, a read ends at a line end (or takes a line that filled the
  // discipline's buffer), so the hold starts again from here.
  void BytesCame(std::int64_t now_ns);

  // Whole lines are on and the hold has run out: time to go back to byte by byte, which makes
  // what the discipline held readable.
  bool HoldRanOut(std::int64_t now_ns) const { return whole_lines_ && now_ns >= hold_until_ns_; }
  // The device went back to byte by byte after a hold ran out. Until the next byte or the next
  // collection, whole lines wait, so a silent line costs no settings changes.
  void HoldEnded();
  // Whether to switch to whole lines now: collecting, byte by byte, and nothing taken in still
  // queued, so none of it waits behind a line end.
  bool WantsWholeLines(bool queue_empty) const {
    return collecting_ && !whole_lines_ && !quiet_since_hold_ && queue_empty;
  }
  // The device hands over whole lines from now on.
  void LinesOn(std::int64_t now_ns);

  // When the hold runs out; nothing while byte by byte.
  std::optional<std::int64_t> deadline_ns() const;

 private:
  bool collecting_ = false;
  bool whole_lines_ = false;
  std::int64_t hold_until_ns_ = 0;
  bool quiet_since_hold_ = false;
};

}  // namespace korax
