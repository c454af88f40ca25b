// The terminal's answers to the graphics query: sixel graphics (an attribute of its device
// attributes answer) and kitty graphics (an answer to a graphics query). Pure: bytes in.
#pragma once

#include <string>
#include <string_view>

namespace korax {

struct TerminalAbilities {
  bool sixel = false;
  bool kitty = false;
};

// The kitty query first, then the device attributes request that every terminal answers, so
// the second answer tells that the first will not come.
inline constexpr std::string_view kProbeQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";

// Reads the terminal's answers in `replies`. Returns true once the device attributes answer is
// complete. Bytes that belong to no answer (keys typed meanwhile) are appended to `typed`.
bool ParseProbeReplies(std::string_view replies, TerminalAbilities& abilities, std::string& typed);

}  // namespace korax
