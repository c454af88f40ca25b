// The row 24 note on values cut on reading.
#include "editor/cut_note.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "records/prompt_row.hpp"

namespace korax {

std::string_view CutNoteText(std::span<const bool> cut, std::string_view label,
                             std::string_view lead, std::size_t room, std::span<char> text) {
  constexpr std::size_t kMoreRoom = 12;  // " and 64 more"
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

void NoteCutValues(Korax& k, std::span<const bool> cut, std::string_view label) {
  constexpr std::size_t kRoom = kScreenColumns - 1;  // short of the last column
  std::array<char, kScreenColumns + 1> text{};
  const std::string_view note =
      CutNoteText(cut, label, "Cut to 11 characters, not sent unless retyped:", kRoom, text);
  if (!note.empty()) PromptRow(k, note);
}

namespace {
constexpr std::string_view kOutOfStepNote =
    "Read out of step with the drive: F2 sends only values retyped";
constexpr std::string_view kSavedOutOfStep = "Read out of step, saved as read";
}  // namespace

void NoteHeldValues(Korax& k, std::span<const bool> cut, std::string_view label) {
  if (k.line.step.fault == StepFault::kNone) {
    NoteCutValues(k, cut, label);
    return;
  }
  PromptRow(k, kOutOfStepNote);
}

std::string_view SavedHeldText(const Korax& k, std::span<const bool> cut, std::string_view label,
                               std::size_t room, std::span<char> text) {
  if (k.line.step.fault == StepFault::kNone)
    return CutNoteText(cut, label, kSavedCutLead, room, text);
  const std::size_t length = std::min({kSavedOutOfStep.size(), room, text.size()});
  std::copy_n(kSavedOutOfStep.begin(), length, text.begin());
  return {text.data(), length};
}

}  // namespace korax
