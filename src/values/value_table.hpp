// The drive's values as one kind of table: the 64 parameters and the 48 data-table entries
// alike, each value in a fixed slot with a mark for a value cut on reading; and what differs
// between the two kinds: how many values, what they are called, and the drive's commands and a
// record's lines for them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/work_status.hpp"

namespace korax {

inline constexpr std::size_t kValueSlotBytes = 12;
inline constexpr std::size_t kParameterCount = 64;
inline constexpr std::size_t kDataTableEntries = 48;
// The larger of the two tables: every table has this many slots, a kind uses its first ones.
inline constexpr std::size_t kMaxValues = kParameterCount;

// A value as its characters followed by CR; a CR first is the empty value.
using ValueText = std::array<std::uint8_t, kValueSlotBytes>;
using ValueSlots = std::array<ValueText, kMaxValues>;

// What differs between the parameter set and the data table.
struct ValueKind {
  std::string_view item;     // "parameter", "entry": what messages and progress count
  std::string_view items;    // "parameters", "entries"
  std::string_view letters;  // the record files' extension: "PRM", "DTL"
  int count;                 // 64, 48
  Work reading;              // the long work of a read and a send, for the work status
  Work sending;
  // The drive's commands and a record's lines. A value's number is `number` and its two digits
  // ("#05", "#DTPT=05"). A kind that `selects` sends the number as a line of its own first and
  // then speaks of the selected value as `value` ("*DTPT"); the other speaks of it by its number.
  // Asked as that alone, set as that, '=' and the value; a record holds the selecting line, if
  // any, and the value's line as it is set.
  std::string_view number;
  bool selects;
  std::string_view value;
  // The names of the first values (a parameter's name; "" for one without); the rest have none.
  std::span<const std::string_view> names;
};

// The parameter set (#00 to #63) and the data table (#DTPT=00 to #DTPT=47).
const ValueKind& ParameterValues();
const ValueKind& TableValues();

// "#05", "#DTPT=05": value n's number as the drive's commands write it.
std::string ValueNumber(const ValueKind& kind, int n);
// "#05", "*DTPT": how the commands that ask for value n and set it begin.
std::string ValueHead(const ValueKind& kind, int n);
// The lines a record holds each value in: the selecting line, where the kind selects, and the
// value's line, its head, '=' and the value.
int LinesPerValue(const ValueKind& kind);
// The name of value n beside its number; "" for one without a name (and in the table).
std::string_view ValueName(const ValueKind& kind, int n);

// A table of values of one kind: the slots and, for each, whether its answer was longer than a
// slot holds and was cut on reading (F2 leaves such a value out, so the drive keeps its own,
// until the user types the value anew). The parameter set's undo copy is a table too, and keeps
// the marks of the values it holds.
struct ValueTable {
  explicit ValueTable(const ValueKind& table_kind) : kind(table_kind) {}
  ValueTable(const ValueTable&) = delete;
  ValueTable& operator=(const ValueTable&) = delete;

  const ValueKind& kind;
  ValueSlots values{};
  std::array<bool, kMaxValues> cut{};

  int count() const { return kind.count; }
  ValueText& operator[](std::size_t n) { return values[n]; }
  const ValueText& operator[](std::size_t n) const { return values[n]; }
  // The kind's slots and their marks, in order.
  ValueText* begin() { return values.data(); }
  ValueText* end() { return values.data() + kind.count; }
  const ValueText* begin() const { return values.data(); }
  const ValueText* end() const { return values.data() + kind.count; }
  std::span<const bool> cut_marks() const {
    return std::span<const bool>(cut).first(static_cast<std::size_t>(kind.count));
  }
};

}  // namespace korax
