// The status page: the queries on the line, the panel's cells, wrapping answers, leaving.
#include "status/drive_status.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.hpp"
#include "sim/simulated_drive.hpp"
#include "support/fake_platform.hpp"
#include "support/screen_picture.hpp"

namespace korax {
namespace {

using testing::Picture;
using testing::Rig;
using testing::Row;
using testing::SameScreen;
using testing::ScreenShows;
using testing::ScriptedPeer;

const std::vector<std::string> kQueries = {"!inst", "!oust", "!stat", "!alst", "!ismi",
                                           "!onmi", "!ofmi", "!onmo", "!ofmo", "#kenc",
                                           "#kref", "#tpos", "#tvel", "#kacc", "#mode"};

// The terminal's blue and red on light grey, the panel's black on cyan.
const testing::Legend kLegend = {{'b', 0x71}, {'r', 0x74}, {'c', 0x30}};

// A terminal-like screen to come back to: text in 0x71 with a red label.
void DrawTerminal(TextScreen& s) {
  s.SetAttribute(0x71);
  s.ClearWindow();
  s.MoveCursor(30, 8);
  s.SetForeground(4);
  s.WriteText("Command : ");
  s.SetForeground(1);
  s.MoveCursor(1, 20);
  s.WriteText(std::string(80, 'x'));
}

// Each query is answered with its own name, so every answer can be told apart. The peer uses
// the first rule that matches, so a test's own answers go in first.
void AnswerAll(ScriptedPeer& peer) {
  for (const std::string& q : kQueries) peer.Answer(q, q.substr(1) + "=1\r");
}

TEST(DriveStatus, QueriesGoOutInOrderEachAfterThePreviousAnswer) {
  ScriptedPeer peer;
  AnswerAll(peer);
  Rig rig(&peer);
  rig.keys.Idle().Enter();
  EXPECT_EQ(rig.Run([](Korax& k) { ShowDriveStatus(k); }), testing::kReturned);
  EXPECT_EQ(peer.lines(), kQueries);
  std::string all;
  for (const std::string& q : kQueries) all += q + "\r";
  EXPECT_EQ(peer.received(), all);
}

// An answer left on the line when F8 starts is dropped: every item shows its own answer.
TEST(DriveStatus, AStaleAnswerOnTheLineIsDropped) {
  ScriptedPeer peer;
  AnswerAll(peer);
  peer.SendAt(0, "stale\r\n");
  Rig rig(&peer);
  rig.time.AdvanceBy(testing::Ms(100));
  EXPECT_EQ(rig.Run([](Korax& k) { ShowDriveStatus(k); }), testing::kScriptDone);
  for (std::size_t i = 0; i < kQueries.size(); ++i) {
    const std::string answer = kQueries[i].substr(1) + "=1";
    EXPECT_EQ(Row(rig.k.screen, 3 + static_cast<int>(i), 63, 7), answer + " ") << answer;
  }
}

// Answers out of step (an echo) are shown as they came; the panel says so on a free row above
// its way out, and the page is left as ever.
TEST(DriveStatus, AnswersOutOfStepAreShownAndSaidSo) {
  Rig rig;
  rig.drive.set_fault(sim::Fault::kEcho);
  rig.keys.Idle().Enter();
  EXPECT_EQ(rig.Run([](Korax& k) { ShowDriveStatus(k); }), testing::kReturned);
  Rig shown;
  shown.drive.set_fault(sim::Fault::kEcho);
  EXPECT_EQ(shown.Run([](Korax& k) { ShowDriveStatus(k); }), testing::kScriptDone);
  const TextScreen& s = shown.k.screen;
  EXPECT_EQ(Row(s, 3, 51, 17), "#INST(bit): !inst");  // its own query, echoed
  EXPECT_EQ(Row(s, 22, 50, 31), " Out of step with the drive!   ");
  EXPECT_EQ(s.At(51, 22).attr, 0x30);
  EXPECT_EQ(Row(s, 24, 50, 31), " ** press Enter key to exit ** ");
  EXPECT_EQ(shown.port.SentText().substr(0, 6), "!inst\r");
}

// A drive that does not answer holds the page at that item: nothing more goes out.
TEST(DriveStatus, SilentItemHoldsThePage) {
  ScriptedPeer peer;
  for (int i = 0; i < 4; ++i) peer.Answer(kQueries[i], "0\r", testing::Ms(30));
  Rig rig(&peer);
  EXPECT_EQ(rig.Run([](Korax& k) { ShowDriveStatus(k); }), testing::kScriptDone);
  EXPECT_EQ(peer.received(), "!inst\r!oust\r!stat\r!alst\r!ismi\r");
}

// With no key the page stays up, so the test reads it as the user sees it.
TEST(DriveStatus, PanelCellsAndAttributes) {
  ScriptedPeer peer;
  peer.Answer("!stat", "\r");  // an empty answer leaves the place behind its label blank
  AnswerAll(peer);
  Rig rig(&peer);
  DrawTerminal(rig.k.screen);
  EXPECT_EQ(rig.Run([](Korax& k) { ShowDriveStatus(k); }), testing::kScriptDone);
  // The panel is black on cyan throughout; the screen left of it is untouched.
  const Picture page{
      .text = R"(

                                                 ***** TELK Driver Status *****
                                                  #INST(bit): inst=1
                                                  #OUST(bit): oust=1
                                                  #STAT(bit):
                                                  #ALST(bit): alst=1
                                                  #ISMI(bit): ismi=1
                             Command :            #ONMI(bit): onmi=1
                                                  #OFMI(bit): ofmi=1
                                                  #ONMO(bit): onmo=1
                                                  #OFMO(bit): ofmo=1
                                                  #KENC(dec): kenc=1
                                                  #KREF(dec): kref=1
                                                  #TPOS(dec): tpos=1
                                                  #TVEL(dec): tvel=1
                                                  #KACC(dec): kacc=1
                                                  MODE      : mode=1


xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx



                                                  ** press Enter key to exit **

)",
      .attributes = R"(
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbrrrrrrrrrrbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbc
)",
      .legend = kLegend,
  };
  EXPECT_TRUE(ScreenShows(rig.k.screen, page));
}

// An answer longer than the 18 columns behind the label goes on at the panel's left edge.
TEST(DriveStatus, LongAnswerWrapsInsideThePanel) {
  ScriptedPeer peer;
  peer.Answer("!inst", "0123456789abcdefghXYZ\r");
  AnswerAll(peer);
  Rig rig(&peer);
  DrawTerminal(rig.k.screen);
  EXPECT_EQ(rig.Run([](Korax& k) { ShowDriveStatus(k); }), testing::kScriptDone);
  // XYZ goes over the start of the next label; nothing spills left of the panel.
  const Picture wrapped{
      .text = R"(
  #INST(bit): 0123456789abcdefgh
 XYZUST(bit): oust=1
)",
      .attributes = "bc",
      .legend = kLegend,
      .area = {49, 3, 80, 4},
  };
  EXPECT_TRUE(ScreenShows(rig.k.screen, wrapped));
}

// An answer longer than the answer buffer is cut at 39 characters; the line stays in step.
TEST(DriveStatus, OverlongAnswerIsCutAtTheBuffer) {
  ScriptedPeer peer;
  peer.Answer("!inst", std::string(60, 'a') + "\r");
  AnswerAll(peer);
  Rig rig(&peer);
  EXPECT_EQ(rig.Run([](Korax& k) { ShowDriveStatus(k); }), testing::kScriptDone);
  // 21 more on the next row, of which the next answer overwrites six from column 63.
  const Picture cut{
      .text = R"(
 #INST(bit): aaaaaaaaaaaaaaaaaa
aaaaaaaaaaaaaoust=1aa
)",
      .attributes = "c",
      .legend = kLegend,
      .area = {50, 3, 80, 4},
  };
  EXPECT_TRUE(ScreenShows(rig.k.screen, cut));
  EXPECT_EQ(peer.lines(), kQueries);
}

// Any key leaves; of an extended key only its 0 is taken, the scan code stays queued, as does
// a second key.
TEST(DriveStatus, AnyKeyLeavesAndTheScreenComesBackExactly) {
  struct Case {
    std::vector<std::uint8_t> keys;
    std::vector<std::uint8_t> left_queued;
  };
  const Case cases[] = {
      {{'x'}, {}},
      {{13}, {}},
      {{0, keys::kF7}, {keys::kF7}},
      {{'a', 'b'}, {'b'}},
  };
  for (const Case& c : cases) {
    ScriptedPeer peer;
    for (const std::string& q : kQueries) peer.Answer(q, "1\r", testing::Ms(20));
    Rig rig(&peer);
    DrawTerminal(rig.k.screen);
    rig.k.screen.SetAttribute(0x4E);
    const TextScreen before = rig.k.screen;
    rig.keys.Idle();
    for (std::uint8_t b : c.keys) rig.keys.Bytes({b});
    EXPECT_EQ(rig.Run([](Korax& k) { ShowDriveStatus(k); }), testing::kReturned);
    EXPECT_EQ(peer.lines(), kQueries);
    EXPECT_TRUE(SameScreen(rig.k.screen, before));
    EXPECT_EQ(rig.k.screen.Attribute(), 0x71);
    EXPECT_EQ(rig.k.screen.HardwareCursor(), (Place{40, 8}));  // on the command line
    rig.k.screen.MoveCursor(1, 1);  // the window is the whole screen again
    EXPECT_EQ(rig.k.screen.HardwareCursor(), (Place{1, 1}));
    for (std::uint8_t b : c.left_queued) {
      ASSERT_TRUE(rig.keys.KeyWaiting());
      EXPECT_EQ(rig.keys.TakeKey(), b);
    }
    EXPECT_FALSE(rig.keys.KeyWaiting());
  }
}

// Keys typed while the answers come in stay queued; the first of them leaves the page once all
// fifteen answers are in.
TEST(DriveStatus, KeysTypedAheadWaitForTheLastAnswer) {
  ScriptedPeer peer;
  for (const std::string& q : kQueries) peer.Answer(q, "1\r", testing::Ms(20));
  Rig rig(&peer);
  rig.keys.Type("ab");
  EXPECT_EQ(rig.Run([](Korax& k) { ShowDriveStatus(k); }), testing::kReturned);
  EXPECT_EQ(peer.lines(), kQueries);
  ASSERT_TRUE(rig.keys.KeyWaiting());
  EXPECT_EQ(rig.keys.TakeKey(), 'b');
}

}  // namespace
}  // namespace korax
