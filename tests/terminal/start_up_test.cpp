// Start-up: the title screen, the port and bit-rate questions, the terminal screen as drawn,
// and the failures that end the program.
#include "terminal/start_up.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/keys.hpp"
#include "screen/font_files.hpp"
#include "support/scratch_dir.hpp"
#include "terminal/terminal_screen.hpp"
#include "terminal/title_screen.hpp"
#include "terminal/working_directory.hpp"
#include "terminal_rig.hpp"

namespace korax {
namespace {

using testing::Padded;
using testing::Picture;
using testing::Rig;
using testing::Row;
using testing::ScratchDir;
using testing::ScreenShows;
using testing::ScriptedPeer;

// Runs StartUp alone, with no terminal loop behind it. The status is kScriptDone when the scripted
// keys run out while the program still waits, and the exit status when start-up ends the program.
// Tests stop at a chosen question by scripting just the keys that lead up to it, then look at the
// screen as it was left.
int RunStartUp(Rig& rig) {
  return rig.Run([](Korax& k) { StartUp(k); });
}

// Counts pixels of a colour in a box around a point.
int PixelsNear(const GraphicsScreen& g, int x, int y, int half_width, int half_height,
               std::uint8_t colour) {
  // Both ends of each range count, so half sizes of 80 and 20 cover 161 by 41 pixels. The box
  // around (320, 30) spans x 240 to 400 and y 10 to 50.
  int count = 0;
  for (int py = y - half_height; py <= y + half_height; ++py) {
    for (int px = x - half_width; px <= x + half_width; ++px) count += g.Pixel(px, py) == colour;
  }
  return count;
}

TEST(StartUp, TitleScreenWaitsForEnterOnly) {
  ScriptedPeer peer;
  Rig rig(&peer);
  // None of these keys is Enter, so the script must run out with the title still up.
  rig.keys.Type("a").Bytes({27}).Key(keys::kF1).Key(keys::kF2);
  EXPECT_EQ(RunStartUp(rig), testing::kScriptDone);
  const GraphicsScreen& g = rig.k.graphics;
  ASSERT_TRUE(g.active());
  EXPECT_EQ(g.background, 1);  // blue
  // Yellow strokes at the three anchors, the title twice the size of the lines below it.
  EXPECT_GT(PixelsNear(g, 320, 30, 80, 20, 14), 0);
  EXPECT_GT(PixelsNear(g, 320, 130, 200, 10, 14), 0);
  EXPECT_GT(PixelsNear(g, 320, 170, 200, 10, 14), 0);
  // Rows 60 to 100 lie between the title and the line below it and must hold no stroke of either.
  EXPECT_EQ(PixelsNear(g, 320, 80, 300, 20, 14), 0);
  // No port may be set up before the questions have been answered.
  EXPECT_EQ(rig.port.inits().size(), 0u);
}

TEST(StartUp, EnterLeavesTheTitleAndThePromptsAreShownWithoutEcho) {
  const testing::Legend grey = {{'w', 0x07}};
  ScriptedPeer peer;
  Rig rig(&peer);
  // The x has no effect on the title; only the Enter after it leads on to the port question.
  rig.keys.Type("x").Enter();
  EXPECT_EQ(RunStartUp(rig), testing::kScriptDone);  // waits at the port question
  EXPECT_FALSE(rig.k.graphics.active());
  const Picture port_question{
      .text = R"(

Please input:   1 (select COM1) or 2 (select COM2)
                press RETURN for default (COM1)

)",
      .attributes = "w",
      .legend = grey,
      .area = testing::Rows(1, 4),
  };
  EXPECT_TRUE(ScreenShows(rig.k.screen, port_question));

  // The first run is over once its script has ended, so the next question needs a fresh rig. The 2
  // answers the port question without an Enter, and the picture would fail if it appeared after
  // the prompt.
  Rig second(&peer);
  second.keys.Enter().Type("2");
  EXPECT_EQ(RunStartUp(second), testing::kScriptDone);  // waits at the bit-rate question
  const Picture rate_question{
      .text = R"(

Please input:   1 (select COM1) or 2 (select COM2)
                press RETURN for default (COM1)

Please input baud rate: 1 (1200bps), 2 (9600bps), 3 (4800bps)
                press RETURN for default (1200bps)

)",
      .attributes = "w",
      .legend = grey,
      .area = testing::Rows(1, 7),
  };
  EXPECT_TRUE(ScreenShows(second.k.screen, rate_question));
}

TEST(StartUp, PortAndBitRateChoices) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> keys;
    int port;
    LineSettings settings;
    const char* rate;
  } cases[] = {
      {"enter at both", {13, 13}, 0, k1200Bps, "1200"},
      {"COM2 at 4800", {'2', '3'}, 1, k4800Bps, "4800"},
      {"COM1 at 9600", {'1', '2'}, 0, k9600Bps, "9600"},
      {"1 gives 1200", {'1', '1'}, 0, k1200Bps, "1200"},
      {"any other key gives 1200", {'x', 'q'}, 0, k1200Bps, "1200"},
      // Its 0 answers the port question, its scan code (F5 = 63) the bit-rate question.
      {"function key at the port question", {0, keys::kF5}, 0, k1200Bps, "1200"},
      {"F3's scan code is no rate key either", {0, keys::kF3}, 0, k1200Bps, "1200"},
  };
  for (const Case& c : cases) {
    ScriptedPeer peer;
    Rig rig(&peer);
    rig.keys.Enter();
    for (std::uint8_t b : c.keys) rig.keys.Bytes({b});
    EXPECT_EQ(RunStartUp(rig), testing::kScriptDone) << c.name;
    EXPECT_EQ(rig.k.line.port_index, c.port) << c.name;
    EXPECT_EQ(rig.port.ports_used(), c.port) << c.name;
    EXPECT_EQ(rig.port.inits(), std::vector<LineSettings>{c.settings}) << c.name;
    EXPECT_EQ(
        Row(rig.k.screen, 6, 20, 61),
        Padded(std::string("Initialization is finished !  ") + c.rate + ",n,8,1").substr(0, 61))
        << c.name;
    EXPECT_EQ(rig.k.screen.HardwareCursor(), (Place{40, 8})) << c.name;
    EXPECT_EQ(rig.k.screen.Attribute(), 0x71) << c.name;
  }
}

// The terminal screen after start-up: red labels and keys, the black directory, prefix and
// key words, blue elsewhere, all on light grey.
TEST(StartUp, TerminalScreenLayout) {
  const std::filesystem::path before = std::filesystem::current_path();
  const ScratchDir scratch("ks");
  // A directory that fills the row up to "Axis" (43 characters), so that it has its place in
  // the picture.
  const std::size_t length = 43;
  ASSERT_LT(scratch.path().string().size() + 1, length) << "set a shorter TMPDIR";
  const std::filesystem::path here =
      scratch.path() / std::string(length - scratch.path().string().size() - 1, 'd');
  std::filesystem::create_directory(here);
  std::filesystem::current_path(here);
  ScriptedPeer peer;
  Rig rig(&peer);
  rig.keys.Enter().Enter().Enter();
  EXPECT_EQ(RunStartUp(rig), testing::kScriptDone);
  std::filesystem::current_path(before);

  const Picture first_row{
      .text = "\nCurrent Working Directory " + here.string() + "Axis *:\n",
      .attributes = R"(
rrrrrrrrrrrrrrrrrrrrrrrrrbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkrrrrbkkb
)",
      .legend = testing::kTerminalLegend,
      .area = testing::Rows(1, 1),
  };
  EXPECT_TRUE(ScreenShows(rig.k.screen, first_row));
  const Picture layout = testing::TerminalLayout("Initialization is finished !  1200,n,8,1");
  EXPECT_TRUE(ScreenShows(rig.k.screen, layout));
}

TEST(StartUp, NoGraphicsHardwareEndsWithStatusOne) {
  ScriptedPeer peer;
  Rig rig(&peer);
  // No key is scripted, so the run can give 1 only if start-up gives up before it waits for one.
  rig.display.has_graphics = false;
  EXPECT_EQ(RunStartUp(rig), 1);
  EXPECT_STREQ(rig.k.messages.at_exit.data(), "No graphics hardware detected !\n");
  EXPECT_EQ(Row(rig.k.screen, 1), Padded("No graphics hardware detected !"));
}

TEST(StartUp, GraphicsInitialisationErrorEndsWithStatusOne) {
  const ScratchDir empty("korax-no-font");
  // An empty directory as the font path makes the font lookup fail.
  SetStrokeFontPath({empty.path().string()});
  ScriptedPeer peer;
  Rig rig(&peer);
  const int status = RunStartUp(rig);
  // The font path is set outside the rig and would outlast this test, so it is reset before
  // anything is checked.
  SetStrokeFontPath({});
  EXPECT_EQ(status, 1);
  EXPECT_STREQ(rig.k.messages.at_exit.data(),
               "initgraph error: Font file not found (rowmant.jhf).\n");
}

// Row 1 shows the current directory in PC letters, and its limit of 49 counts characters.
TEST(WorkingDirectory, ShownInPcLettersAndCountedInCharacters) {
  const std::filesystem::path before = std::filesystem::current_path();
  const ScratchDir scratch("korax-wd");
  const std::string base = scratch.path().string() + "/";
  // The number of letters that still fit after the scratch path and its slash.
  const int room = 49 - static_cast<int>(base.size());
  ASSERT_GE(room, 12) << "set a shorter TMPDIR";
  // The letter may take two bytes in UTF-8, so the string constructor that repeats a single char
  // will not do.
  const auto many = [](int n, const std::string& letter) {
    std::string out;
    for (int i = 0; i < n; ++i) out += letter;
    return out;
  };
  // With room + 1 letters the path has 50 characters; dropping 4 and adding "..." gives 49 again.
  // The euro sign and the stray byte 0xff each become a question mark. Literals are split before
  // an "e" because a hex escape would take it in as another digit.
  const struct {
    std::string name;   // the directory's own name, in UTF-8
    std::string shown;  // what row 1 shows from column 27, in PC characters
  } cases[] = {
      {"caf\xc3\xa9-Gr\xc3\xb6\xc3\x9f"
       "e",
       base + "caf\x82-Gr\x94\xe1"
              "e"},
      {many(room, "\xc3\xa9"), base + many(room, "\x82")},  // 49 letters: whole
      {many(room + 1, "\xc3\xa9"), "..." + (base + many(room + 1, "\x82")).substr(4)},
      {"\xe2\x82\xac-\xff", base + "?-?"},
  };
  for (const auto& c : cases) {
    const std::filesystem::path here = scratch.path() / c.name;
    std::filesystem::create_directory(here);
    std::filesystem::current_path(here);
    Rig rig;
    ReadWorkingDirectory(rig.k);
    // Put back before the drawing, so row 1 has to come from the stored text and not from a new
    // look at the current directory.
    std::filesystem::current_path(before);
    EXPECT_EQ(std::string(rig.k.WorkingDirectory.data()), c.shown) << c.name;
    // Row 1 shows it up to "Axis" at column 70.
    DrawTerminalScreen(rig.k);
    EXPECT_EQ(Row(rig.k.screen, 1, 27, 43), (c.shown + std::string(43, ' ')).substr(0, 43))
        << c.name;
  }
}

// The limit is 49 characters: a path of 52 keeps its last 46 behind "...", which drops the slash
// and five of the letters. An empty path still shows something, a question mark.
TEST(WorkingDirectory, ShortenedAtTheFront) {
  struct Case {
    std::string path, shown;
  } cases[] = {
      {"/home/user", "/home/user"},
      {std::string(49, 'a'), std::string(49, 'a')},
      {"/" + std::string(48, 'a') + "bcd", "..." + std::string(43, 'a') + "bcd"},
      {"", "?"},
  };
  for (const Case& c : cases) {
    std::array<char, kWorkingDirectoryBytes> out{};
    ShortenDirectory(c.path, out);
    EXPECT_EQ(std::string(out.data()), c.shown) << c.path;
  }
}

}  // namespace
}  // namespace korax
