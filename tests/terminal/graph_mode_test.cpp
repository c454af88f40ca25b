// Graph mode: the number rule, the y rule, points on the framebuffer, the wrap, clipping, and
// the terminal screen coming back intact.
#include "terminal/graph_mode.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "console/keys.hpp"
#include "terminal_rig.hpp"

namespace korax {
namespace {

using testing::DefaultPort;
using testing::Ms;
using testing::Rig;
using testing::Row;
using testing::RunTerminal;
using testing::ScriptedPeer;

constexpr std::uint8_t kGreenPixel = 2;
constexpr std::uint8_t kWhitePixel = 15;

std::int32_t Value(std::string_view text) {
  return AnswerValue(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(GraphMode, NumberAtTheStartOfAnAnswer) {
  struct Case {
    std::string_view text;
    std::int32_t value;
  } cases[] = {
      {"123", 123},
      {"  -45x", -45},
      {"\t\n+7", 7},
      {"12 34", 12},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"--5", 0},
      {"\r5", 0},  // only spaces, tabs and line feeds lead
      {"2147483647", 2147483647},
      {"2147483648", std::numeric_limits<std::int32_t>::min()},
      {"4294967297", 1},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
  };
  for (const Case& c : cases) EXPECT_EQ(Value(c.text), c.value) << c.text;
}

TEST(GraphMode, YIsTruncatedTowardZeroAndKeepsItsLow16Bits) {
  struct Case {
    std::int32_t v, a;
    float b;
    std::int16_t y;
  } cases[] = {
      {0, 0, 1.0F, 175},
      {10, 0, 1.0F, 165},
      {7, 7, 3.0F, 175},
      {1, 0, 2.5F, 172},   // 172.5
      {-1, 0, 2.5F, 177},  // 177.5
      {351, 0, 0.5F, 0},   // -0.5 goes to 0, not -1
      {400, 0, 1.0F, -225},
      {100000, 0, 1.0F, 31247},    // -99825 in 16 bits
      {-100000, 0, 1.0F, -30897},  // 100175 in 16 bits
      // v - a wraps as a 32-bit integer before it becomes a real.
      {std::numeric_limits<std::int32_t>::min(), 1, 1e-9F, 172},
      {0, 0, std::numeric_limits<float>::quiet_NaN(), 175},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlotY(c.v, c.a, c.b), c.y) << c.v << " " << c.a << " " << c.b;
  }
}

// F3 with a, b and t typed at the prompts, then `answers` sent unasked 50 ms apart.
void GraphScript(Rig& rig, ScriptedPeer& peer, const char* abt,
                 const std::vector<std::string>& answers) {
  DefaultPort(rig.keys).Key(keys::kF3).Type(abt);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    peer.SendAt(Ms(100 + 50.0 * static_cast<double>(i)), answers[i]);
  }
}

TEST(GraphMode, PromptsOnTheGraphicsScreenAndAWhiteAxis) {
  ScriptedPeer peer;
  Rig rig(&peer);
  GraphScript(rig, peer, "5\r2.5\r10\r", {});
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
  EXPECT_TRUE(rig.k.GraphMode);
  EXPECT_TRUE(rig.k.graphics.active());
  EXPECT_EQ(rig.k.GraphCentre, 5);
  EXPECT_FLOAT_EQ(rig.k.GraphScale, 2.5F);
  EXPECT_EQ(rig.k.GraphStep, 10);
  // Each Enter ends its row and each prompt starts with a line feed of its own.
  const testing::Picture prompts{
      .text = R"(

Please input an integer for center value a:5

Please input a positive number for value duty b:2.5

Please input a positive integer for horizen duty t:10

)",
      .area = testing::Rows(1, 7),
  };
  EXPECT_TRUE(testing::ScreenShows(rig.k.graphics.overlay(), prompts));
  for (int x : {0, 320, 639}) EXPECT_EQ(rig.k.graphics.Pixel(x, 175), kWhitePixel) << x;
  EXPECT_EQ(rig.k.graphics.Pixel(320, 174), 0);
  EXPECT_EQ(rig.k.graphics.background, 0);
  EXPECT_EQ(rig.k.graphics.colour, kGreenPixel);
  EXPECT_EQ(rig.port.SentText(), "");  // switching on sends nothing
}

// The prompts are part of the picture, as the BIOS draws text in graphics mode, and the curve
// goes over them: a point inside a prompt's letters is on the screen.
TEST(GraphMode, PromptsAreDrawnIntoThePictureAndTheCurveGoesOverThem) {
  ScriptedPeer peer;
  Rig rig(&peer);
  // t = 20: the first point at x = 19, in the third cell ("e" of "Please") of text row 2,
  // where y = 175 - 155 = 20 is.
  GraphScript(rig, peer, "0\r1\r20\r", {"155\r"});
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
  const GraphicsScreen& g = rig.k.graphics;
  if (!g.text_font.loaded()) GTEST_SKIP() << "no 8x14 console font installed";
  int lit = 0;  // the "P" of the first prompt, in light grey, in its cell of text row 2
  for (int y = 14; y < 28; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (g.text_font.Lit('P', x, y - 14)) {
        EXPECT_EQ(g.Pixel(x, y), 7) << x << "," << y;
        ++lit;
      } else {
        EXPECT_EQ(g.Pixel(x, y), 0) << x << "," << y;
      }
    }
  }
  EXPECT_GT(lit, 10);
  EXPECT_EQ(g.Pixel(19, 20), kGreenPixel) << "the point over the prompt's text";
  int crossing = 0;  // the line from the axis's left end crosses the third prompt on row 6
  for (int x = 0; x < 20; ++x) crossing += g.Pixel(x, 77) == kGreenPixel ? 1 : 0;
  EXPECT_EQ(crossing, 1);
}

TEST(GraphMode, TheEleventhPointWithStepTenIsAtX109) {
  ScriptedPeer peer;
  Rig rig(&peer);
  GraphScript(rig, peer, "0\r1\r10\r", std::vector<std::string>(11, "10\r"));
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
  const GraphicsScreen& g = rig.k.graphics;
  EXPECT_EQ(rig.k.PlotX, 109);
  EXPECT_EQ(g.Pixel(9, 165), kGreenPixel);  // the first point, joined to (0, 175)
  EXPECT_EQ(g.Pixel(0, 175), kGreenPixel);
  EXPECT_EQ(g.Pixel(109, 165), kGreenPixel);
  EXPECT_EQ(g.Pixel(110, 165), 0);
  EXPECT_EQ(g.Pixel(200, 175), kWhitePixel);
}

TEST(GraphMode, ThePointPast640StartsAClearedScreenWithAFreshAxis) {
  ScriptedPeer peer;
  Rig rig(&peer);
  // Points at 99, 199 ... 599; the seventh would be at 699 and is drawn at 0.
  std::vector<std::string> answers(6, "10\r");
  answers.push_back("50\r");
  GraphScript(rig, peer, "0\r1\r100\r", answers);
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
  const GraphicsScreen& g = rig.k.graphics;
  EXPECT_EQ(rig.k.PlotX, 0);
  EXPECT_EQ(g.Pixel(599, 165), 0);  // the old curve is gone
  EXPECT_EQ(g.Pixel(320, 175), kWhitePixel);
  EXPECT_EQ(g.Pixel(0, 150), kGreenPixel);  // the vertical join from (0, 175) to (0, 125)
  EXPECT_EQ(g.Pixel(0, 125), kGreenPixel);
  EXPECT_EQ(g.Pixel(0, 124), 0);
  EXPECT_EQ(Row(g.overlay(), 2), std::string(80, ' '));  // the prompts went with the clear
}

TEST(GraphMode, AnswersThatAreNotNumbersLieOnTheAxis) {
  ScriptedPeer peer;
  Rig rig(&peer);
  GraphScript(rig, peer, "0\r1\r10\r", {"abc\r", "\r"});
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
  for (int x = 0; x <= 19; ++x) EXPECT_EQ(rig.k.graphics.Pixel(x, 175), kGreenPixel) << x;
  EXPECT_EQ(rig.k.graphics.Pixel(20, 175), kWhitePixel);
}

TEST(GraphMode, FarOffValuesAreClippedLines) {
  struct Case {
    const char* answer;
    int on_screen_y;   // a pixel the line must reach
    int off_screen_y;  // the screen edge it must not touch
  } cases[] = {
      {"1000\r", 0, 349},   // y = -825: up through the top edge
      {"-1000\r", 349, 0},  // y = 1175: down through the bottom edge
  };
  for (const Case& c : cases) {
    ScriptedPeer peer;
    Rig rig(&peer);
    GraphScript(rig, peer, "0\r1\r10\r", {c.answer});
    EXPECT_EQ(RunTerminal(rig), testing::kScriptDone) << c.answer;
    int lit = 0, off = 0;
    for (int x = 0; x < 20; ++x) {
      lit += rig.k.graphics.Pixel(x, c.on_screen_y) == kGreenPixel;
      off += rig.k.graphics.Pixel(x, c.off_screen_y) == kGreenPixel;
    }
    EXPECT_EQ(lit, 1) << c.answer;
    EXPECT_EQ(off, 0) << c.answer;
  }
}

TEST(GraphMode, ATimedOutAnswerIsPlottedFromTheBytesThatCame) {
  ScriptedPeer peer;
  Rig rig(&peer);
  GraphScript(rig, peer, "0\r1\r10\r", {"40"});  // no CR: times out
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
  EXPECT_EQ(rig.k.graphics.Pixel(9, 135), kGreenPixel);
}

// While the graph is shown typed keys are dropped and the text-screen tools do nothing; F3
// brings the terminal screen back as it was and a lone CR goes out.
TEST(GraphMode, SwitchingOffRestoresTheTerminalScreen) {
  ScriptedPeer peer;
  Rig fresh(&peer);
  DefaultPort(fresh.keys);
  EXPECT_EQ(RunTerminal(fresh), testing::kScriptDone);

  ScriptedPeer peer2;
  Rig rig(&peer2);
  GraphScript(rig, peer2, "0\r1\r10\r", {"5\r", "7"});
  rig.keys.Idle().Type("xyz\r").Key(keys::kF2).Key(keys::kF4).Key(keys::kF5).Key(keys::kUp);
  rig.keys.Key(keys::kF7).Key(keys::kF3);
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
  EXPECT_FALSE(rig.k.GraphMode);
  EXPECT_FALSE(rig.k.graphics.active());
  EXPECT_EQ(rig.port.SentText(), "\r");
  EXPECT_EQ(rig.k.PlotX, -1);
  EXPECT_TRUE(testing::SameScreen(rig.k.screen, fresh.k.screen));
  EXPECT_EQ(rig.k.screen.HardwareCursor(), (Place{40, 8}));
  EXPECT_EQ(rig.k.screen.Attribute(), 0x71);
}

TEST(GraphMode, F1LeavesGraphicsBeforeTheEnd) {
  ScriptedPeer peer;
  Rig rig(&peer);
  GraphScript(rig, peer, "0\r1\r10\r", {});
  rig.keys.Key(keys::kF1);
  EXPECT_EQ(RunTerminal(rig), 0);
  EXPECT_FALSE(rig.k.graphics.active());
  EXPECT_EQ(rig.k.screen.At(40, 8), (Cell{' ', 0x07}));
}

TEST(GraphMode, WithoutGraphicsF3SaysSoOnRowSixAndStaysOff) {
  ScriptedPeer peer;
  Rig rig(&peer);
  DefaultPort(rig.keys).Key(keys::kF3);
  rig.Run([](Korax& k) {
    AskPortAndDrawScreen(k);
    static_cast<testing::FakeDisplay&>(k.display).has_graphics = false;
    TerminalLoop(k);
  });
  EXPECT_FALSE(rig.k.GraphMode);
  EXPECT_EQ(Row(rig.k.screen, 6, 20, 32), "No graphics hardware detected ! ");
  EXPECT_EQ(Row(rig.k.screen, 2), std::string(80, ' '));  // no prompts on the text screen
  EXPECT_EQ(rig.port.SentText(), "\r");
}

}  // namespace
}  // namespace korax
