// One key's work that fails where nothing should (an exception out of a tool) returns to the
// terminal loop: the terminal screen given back, the error on row 24, the line as it was; the
// program's own ends and memory that runs out still end it.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "console/keys.hpp"
#include "records/test_files.hpp"
#include "terminal_rig.hpp"

namespace korax {
namespace {

using testing::DefaultPort;
using testing::FileStep;
using testing::Padded;
using testing::Rig;
using testing::Row;
using testing::RunTerminal;
using testing::ScriptedPeer;

// Every open of a file fails with `thrown`.
template <typename Thrown>
void OpensThrow(Rig& rig, Thrown thrown) {
  rig.files.fail_when = [thrown](FileStep step, const std::string&) -> bool {
    if (step == FileStep::kOpen) throw thrown;
    return false;
  };
}

constexpr std::string_view kError = "Internal error: the disk went away";

TEST(ErrorBoundary, AToolThatFailsGivesTheTerminalBackWithTheErrorOnRow24) {
  ScriptedPeer peer;
  Rig rig(&peer);
  const testing::TempDrive drive(rig.k);
  OpensThrow(rig, std::runtime_error("the disk went away"));
  // F7, disk mode, F2 to look at a record: the file's open fails.
  DefaultPort(rig.keys).Key(keys::kF7).Type("2").Key(keys::kF2).Type("A:SET.PRM\r");
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
  // The terminal screen as it stood before F7.
  ScriptedPeer quiet;
  Rig waiting(&quiet);
  DefaultPort(waiting.keys);
  EXPECT_EQ(RunTerminal(waiting), testing::kScriptDone);
  const TextScreen& before = waiting.k.screen;
  const TextScreen& after = rig.k.screen;
  for (int row = 1; row <= kScreenRows; ++row) {
    if (row == 24) continue;
    for (int column = 1; column <= kScreenColumns; ++column) {
      EXPECT_EQ(after.At(column, row), before.At(column, row)) << column << "," << row;
    }
  }
  EXPECT_EQ(Row(after, 24), Padded(std::string(kError)));
  EXPECT_EQ(after.At(1, 24).attr, 0x74);  // red on the terminal's grey
  EXPECT_EQ(after.Attribute(), 0x71);
  // No CR went out for the tool: the loop waits for the next key.
  EXPECT_EQ(peer.received(), "");
  EXPECT_FALSE(rig.k.screen_lent);
}

TEST(ErrorBoundary, AFailureOutsideALentScreenKeepsTheScreenAndGoesOn) {
  ScriptedPeer peer;
  Rig rig(&peer);
  const testing::TempDrive drive(rig.k);
  OpensThrow(rig, std::runtime_error("the disk went away"));
  // F6: the file to send is opened at once.
  DefaultPort(rig.keys).Key(keys::kF6).Type("A:JOB.TXT\r").Type("#06\r");
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
  EXPECT_EQ(Row(rig.k.screen, 24), Padded(std::string(kError)));
  EXPECT_EQ(rig.k.screen.Cursor(), (WindowPlace{40, 8}));
  EXPECT_EQ(peer.received(), "#06\r");
}

TEST(ErrorBoundary, TheProgramsEndAndMemoryThatRunsOutStillEndIt) {
  {
    Rig rig;
    const testing::TempDrive drive(rig.k);
    OpensThrow(rig, ProgramExit{130});
    DefaultPort(rig.keys).Key(keys::kF6).Type("A:JOB.TXT\r");
    EXPECT_EQ(RunTerminal(rig), 130);
  }
  Rig rig;
  const testing::TempDrive drive(rig.k);
  OpensThrow(rig, std::bad_alloc());
  DefaultPort(rig.keys).Key(keys::kF6).Type("A:JOB.TXT\r");
  EXPECT_THROW(RunTerminal(rig), std::bad_alloc);
}

}  // namespace
}  // namespace korax
