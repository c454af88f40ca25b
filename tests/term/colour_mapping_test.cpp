// The SGR sequences for the PC colours at each terminal colour depth.
#include "term/colour_mapping.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korax {
namespace {

TEST(ColourMapping, SequencesForEachDepth) {
  struct Case {
    ColourDepth depth;
    std::uint8_t fg, bg;
    const char* sgr;
  };
  const std::vector<Case> cases = {
      {ColourDepth::k256, 1, 7, "\x1b[0;38;5;19;48;5;248m"},
      {ColourDepth::k256, 14, 1, "\x1b[0;38;5;227;48;5;19m"},
      {ColourDepth::k16, 1, 4, "\x1b[0;34;41m"},    // DOS blue is ANSI 4, DOS red ANSI 1
      {ColourDepth::k16, 6, 3, "\x1b[0;33;46m"},    // brown is ANSI yellow, cyan ANSI 6
      {ColourDepth::k16, 12, 0, "\x1b[0;91;40m"},   // bright colours 90-97
      {ColourDepth::k8, 15, 1, "\x1b[0;1;37;44m"},  // bright from bold
      // Without colours: light backgrounds reversed, bright bold, red underlined.
      {ColourDepth::kNone, 15, 1, "\x1b[0;1m"},    // a tool's page
      {ColourDepth::kNone, 15, 2, "\x1b[0;1;7m"},  // the highlighted row and the legend
      {ColourDepth::kNone, 4, 1, "\x1b[0;4m"},     // compare results
      {ColourDepth::kNone, 4, 2, "\x1b[0;4;7m"},   // a compare result on the highlighted row
      {ColourDepth::kNone, 1, 7, "\x1b[0;7m"},     // the terminal screen
      {ColourDepth::kNone, 4, 7, "\x1b[0;4;7m"},   // its labels and key names
      {ColourDepth::kNone, 1, 3, "\x1b[0;7m"},     // help
      {ColourDepth::kNone, 7, 0, "\x1b[0m"},       // the start-up prompts
  };
  for (const Case& c : cases) {
    std::string out;
    AppendSgr(c.depth, std::nullopt, MapColours(c.depth, c.fg, c.bg), out);
    EXPECT_EQ(out, c.sgr) << static_cast<int>(c.fg) << "/" << static_cast<int>(c.bg);
  }

  // Only what changes is named; bold going off needs a reset.
  std::string out;
  AppendSgr(ColourDepth::k256, MapColours(ColourDepth::k256, 1, 7),
            MapColours(ColourDepth::k256, 4, 7), out);
  EXPECT_EQ(out, "\x1b[38;5;124m");
  out.clear();
  AppendSgr(ColourDepth::k8, MapColours(ColourDepth::k8, 15, 1), MapColours(ColourDepth::k8, 7, 1),
            out);
  EXPECT_EQ(out, "\x1b[0;37;44m");
  out.clear();
  AppendSgr(ColourDepth::k16, MapColours(ColourDepth::k16, 1, 7),
            MapColours(ColourDepth::k16, 1, 7), out);
  EXPECT_EQ(out, "");
  // Without colours an attribute going off needs a reset; a blank shows no underline.
  out.clear();
  AppendSgr(ColourDepth::kNone, MapColours(ColourDepth::kNone, 4, 7),
            MapColours(ColourDepth::kNone, 4, 7, true), out);
  EXPECT_EQ(out, "\x1b[0;7m");
  out.clear();
  AppendSgr(ColourDepth::kNone, MapColours(ColourDepth::kNone, 1, 7),
            MapColours(ColourDepth::kNone, 4, 7), out);
  EXPECT_EQ(out, "\x1b[4m");
}

}  // namespace
}  // namespace korax
