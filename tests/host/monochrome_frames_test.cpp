// On a terminal without colours (a VT100) the screens keep apart what their colours keep apart:
// the frames the presenter writes, read back through libvterm.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "e2e/vterm_harness.hpp"
#include "editor/edit_page.hpp"
#include "host/frame_presenter.hpp"
#include "screen/graphics_screen.hpp"
#include "screen/text_screen.hpp"

namespace korax {
namespace {

// Draws a text screen through the presenter as a terminal with no colours would get it, then
// checks the attributes of single cells. The sink gathers the bytes the presenter writes, a
// libvterm reader replays them, and tables of expected looks are compared with what the reader
// holds. Each test builds its screen from attribute bytes, so it shows which colour differences
// survive as reverse, bold or underline.
struct StringSink : ByteSink {
  void Write(std::string_view bytes) override { written.append(bytes); }
  std::string written;
};

// What a VT100 shows for the text screen.
std::unique_ptr<e2e::VtermReader> ShownWithoutColours(const TextScreen& text) {
  StringSink sink;
  FramePresenter presenter(
      sink, TerminalCapabilities{ColourDepth::kNone, true, Pictures::kSymbols, EraseAbilities{}});
  // The size must be set before the frame is presented; the two zeros leave the window's pixel
  // size untold, and symbols need none.
  presenter.Resize({kScreenRows, kScreenColumns, 0, 0});
  const GraphicsScreen graphics;
  presenter.Present(text, graphics, PresentReason::kIdle, 0);
  auto reader = std::make_unique<e2e::VtermReader>(kScreenColumns, kScreenRows);
  reader->Feed(sink.written);
  return reader;
}

struct Look {
  const char* what;
  int column, row;
  bool reverse, bold, underline;
};

// Expectations rather than assertions, so one wrong cell does not hide the others; `what` names
// the cell in the failure message.
void ExpectLooks(const e2e::VtermReader& shown, std::initializer_list<Look> looks) {
  for (const Look& l : looks) {
    EXPECT_EQ(shown.Reverse(l.column, l.row), l.reverse) << l.what;
    EXPECT_EQ(shown.Bold(l.column, l.row), l.bold) << l.what;
    EXPECT_EQ(shown.Underline(l.column, l.row), l.underline) << l.what;
  }
}

TEST(MonochromeFrames, AnEditorPageKeepsItsHighlightRedValuesAndLegendApart) {
  TextScreen text;
  text.SetAttribute(kPageAttribute);
  text.ClearWindow();
  for (int row = 1; row <= 3; ++row) {
    text.MoveCursor(21, row);
    text.WriteText("#00=1");
  }
  // Saved values that differ, in red at column 40, the rest of the row cleared in red.
  text.SetForeground(4);
  for (int row = 1; row <= 2; ++row) {
    text.MoveCursor(40, row);
    text.WriteText("5");
    text.ClearToEol();
  }
  // Sets the whole attribute again, since the red foreground set above would otherwise still apply
  // to the legend.
  text.SetAttribute(kLegendAttribute);
  text.MoveCursor(1, kLegendRow);
  text.WriteText("F1:Exit");
  // Row 2 highlighted as the editors do it: 0x10 more on every cell.
  for (int column = 1; column <= kScreenColumns; ++column) {
    text.MoveCursor(column, 2);
    // Read before it is overwritten: the character goes back unchanged, and only the background
    // half of the attribute moves. Adding 0x10 leaves the low four bits alone, so the red 4 at
    // column 40 stays 4 and that cell must show both underline and reverse.
    const Cell cell = text.At(column, 2);
    text.SetAttribute(static_cast<std::uint8_t>(cell.attr + 0x10));
    text.WriteChar(cell.ch);
  }
  const auto shown = ShownWithoutColours(text);
  EXPECT_EQ(shown->Text(21, 2, 5), "#00=1");
  ExpectLooks(*shown, {
                          {"a value on the page", 21, 1, false, true, false},
                          {"the page's blank", 30, 3, false, true, false},
                          {"a value on the highlighted row", 21, 2, true, true, false},
                          {"the highlighted row's blank", 70, 2, true, false, false},
                          {"a saved value in red", 40, 1, false, false, true},
                          {"a red blank behind it", 41, 1, false, false, false},
                          {"a red value on the highlighted row", 40, 2, true, false, true},
                          {"the legend", 1, kLegendRow, true, true, false},
                      });
}

TEST(MonochromeFrames, TheTerminalScreenShowsItsLabelsApartFromItsText) {
  TextScreen text;
  // Background 7 with foreground 1: the light background makes every cell reverse, so only the
  // underline can set the red labels apart.
  text.SetAttribute(0x71);
  text.ClearWindow();
  text.SetForeground(4);
  text.MoveCursor(30, 8);
  // Ten characters from column 30 fill columns 30 to 39, which puts the command's first character
  // at column 40.
  text.WriteText("Command : ");
  text.SetForeground(1);
  text.WriteText("#05");
  text.SetForeground(0);
  text.MoveCursor(5, 24);
  text.WriteText("Exit");
  const auto shown = ShownWithoutColours(text);
  EXPECT_EQ(shown->Text(30, 8, 13), "Command : #05");
  ExpectLooks(*shown, {
                          {"a label", 30, 8, true, false, true},
                          {"the command", 40, 8, true, false, false},
                          {"a legend word", 5, 24, true, false, false},
                          {"a blank", 60, 12, true, false, false},
                      });
}

}  // namespace
}  // namespace korax
