// The notes on values held back from F2.
#include "values/held_values.hpp"

#include <algorithm>
#include <cstdio>

namespace korax {

namespace {

constexpr std::string_view kReadCutLead = "Cut to 11 characters, not sent unless retyped:";
constexpr std::string_view kOutOfStepNote =
    "Read out of step with the drive: F2 sends only values retyped";
constexpr std::string_view kSavedOutOfStep = "Read out of step, saved as read";

// `note` cut to `room` and to what `text` holds, kept there.
std::string_view Kept(std::string_view note, std::size_t room, std::span<char> text) {
  const std::size_t length = std::min({note.size(), room, text.size()});
  std::copy_n(note.begin(), length, text.begin());
  return {text.data(), length};
}

}  // namespace

std::string_view CutNoteText(const ValueTable& table, std::string_view lead, std::size_t room,
                             std::span<char> text) {
  constexpr std::size_t kMoreRoom = 12;  // " and 64 more"
  const std::span<const bool> cut = table.cut_marks();
  const std::string_view label = table.kind.number;
  const auto total = static_cast<int>(std::count(cut.begin(), cut.end(), true));
  if (total == 0 || text.empty()) return {};
  room = std::min(room, text.size() - 1);
  auto append = [&text](std::size_t at, const char* format, auto... values) {
    const int n = std::snprintf(text.data() + at, text.size() - at, format, values...);
    return std::min(at + static_cast<std::size_t>(std::max(n, 0)), text.size() - 1);
  };
  std::size_t length = append(0, "%.*s", static_cast<int>(lead.size()), lead.data());
  int named = 0;
  for (std::size_t n = 0; n < cut.size() && named < total; ++n) {
    if (!cut[n]) continue;
    // Every name but the last leaves room to say how many were left unnamed.
    const std::size_t after = named + 1 == total ? 0 : kMoreRoom;
    if (length + 1 + label.size() + 2 + after > room) break;
    length = append(length, " %.*s%02d", static_cast<int>(label.size()), label.data(),
                    static_cast<int>(n));
    ++named;
  }
  if (named < total) length = append(length, " and %d more", total - named);
  return std::string_view(text.data(), length);
}

std::string_view HeldNoteText(const LineStep& step, const ValueTable& table, std::size_t room,
                              std::span<char> text) {
  if (step.fault != StepFault::kNone) return Kept(kOutOfStepNote, room, text);
  return CutNoteText(table, kReadCutLead, room, text);
}

std::string_view SavedHeldText(const LineStep& step, const ValueTable& table, std::size_t room,
                               std::span<char> text) {
  if (step.fault != StepFault::kNone) return Kept(kSavedOutOfStep, room, text);
  return CutNoteText(table, kSavedCutLead, room, text);
}

}  // namespace korax
