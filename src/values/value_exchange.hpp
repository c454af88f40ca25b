// A value table on the line: every value read from the drive, or sent to it, by the commands of
// the table's kind.
#pragma once

#include "link/drive_line.hpp"
#include "values/value_table.hpp"

namespace korax {

// One whole read: the line brought to rest, then for each value in turn its selecting line (a
// kind that selects) and its question, each from CommandBuffer, and the answer awaited without
// limit. An answer longer than a slot holds is cut to its first 11 characters and marked cut;
// a read out of step marks every value cut, since any of them may be another's.
void ReadValues(DriveLine& line, ValueTable& table);
// Each value not marked cut, in turn: its selecting line from CommandBuffer (a kind that
// selects), then its head, '=', its characters and the CR as one line. No answer is read; the
// commands go out back to back.
void SendValues(DriveLine& line, const ValueTable& table);

}  // namespace korax
