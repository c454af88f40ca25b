// What the commands do alike for the 64 parameters and the 48-entry data table: the tool's
// read and send, the slots, the record body the save writes, the lines a record holds each
// value in, and how a value is named.
#pragma once

#include <string>
#include <string_view>

#include "korax.hpp"
#include "records/record_save.hpp"

namespace korax {

struct ValueSet {
  std::string_view commands;  // "", "table ": what the commands on the set are called behind korax
  std::string_view item;      // "parameter", "entry": what the progress line and messages count
  std::string_view items;     // "parameters", "entries"
  std::string_view letters;   // the record files' extension: "PRM", "DTL"
  int count;                  // 64, 48
  RecordKind record;          // what a save writes
  void (*read)(Korax& k);     // the tool's read from the drive, every value
  void (*send)(Korax& k);     // the tool's send, every value not cut on reading
  ValueText& (*slot)(Korax& k, int n);
  bool& (*cut)(Korax& k, int n);
  // A record holds each value in this many lines; every line but the last is this text
  // exactly, and the last starts with the value's prefix and has the value behind it.
  int lines_per_value;
  std::string (*line_text)(int n, int line);
  // "#05", "#DTPT=05": the value's number as the drive's commands write it.
  std::string (*label)(int n);
  // Whether values have names, and the parameter's name ("" for the unnamed ones).
  bool named;
  std::string_view (*name)(int n);
};

const ValueSet& ParameterValues();
const ValueSet& TableValues();

}  // namespace korax
