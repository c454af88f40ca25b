// What the display is told beside the screen: the line after each set-up, and long work as it
// goes (the tools' reads and sends, file transfers), ended however the work ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/keys.hpp"
#include "datatable/data_table_exchange.hpp"
#include "params/parameter_tool.hpp"
#include "records/test_files.hpp"
#include "support/fake_platform.hpp"
#include "terminal/start_up.hpp"
#include "terminal/terminal_loop.hpp"
#include "transfer/transfer_modes.hpp"

namespace korax {
namespace {

using testing::Rig;
using testing::TempDrive;

// The reports of work that counts `total` items (0: not known) from 0 to `last` done, and its
// end.
std::vector<Progress> Counted(Work work, std::uint32_t total, std::uint32_t last) {
  std::vector<Progress> steps;
  for (std::uint32_t done = 0; done <= last; ++done) steps.push_back({work, done, total});
  steps.push_back({});
  return steps;
}

std::vector<Progress> Then(std::vector<Progress> first, const std::vector<Progress>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST(WorkProgress, ReadsAndSendsOfBothToolsCountTheirItems) {
  Rig rig;
  EXPECT_EQ(rig.Run([](Korax& k) {
    ReadParameterSet(k);
    SendParameterSet(k);
    ReadDataTable(k);
    SendDataTable(k);
  }),
            testing::kReturned);
  // Each item is told once, before it goes out: "23 of 64" are done while the 24th is asked.
  EXPECT_EQ(rig.display.progress,
            Then(Then(Counted(Work::kReadingParameters, 64, 63),
                      Counted(Work::kSendingParameters, 64, 63)),
                 Then(Counted(Work::kReadingTable, 48, 47), Counted(Work::kSendingTable, 48, 47))));
}

TEST(WorkProgress, WorkLeftByCtrlBreakIsOverToo) {
  Rig rig;
  rig.drive.set_fault(sim::Fault::kSilent);        // the read waits for ever...
  rig.keys.At(2 * testing::kNsPerSecond).Break();  // ...until Ctrl-Break ends it
  EXPECT_EQ(rig.Run([](Korax& k) { ReadParameterSet(k); }), 130);
  EXPECT_EQ(rig.display.progress, Counted(Work::kReadingParameters, 64, 0));
}

// A scratch drive A: that is also the current directory, where TELK.ERR goes.
struct TransferScratch {
  explicit TransferScratch(Rig& rig) : drive(rig.k) { std::filesystem::current_path(drive.path()); }
  ~TransferScratch() { std::filesystem::current_path(old_cwd); }
  TempDrive drive;
  std::filesystem::path old_cwd = std::filesystem::current_path();
};

TEST(WorkProgress, FileTransfersCountTheLinesSent) {
  struct Case {
    std::string file;
    std::vector<Progress> told;
  };
  const std::vector<Case> cases = {
      // Three lines, the last without its end: it goes out with its CR, and is counted.
      {"A\r\nB\r\nC", Counted(Work::kSendingFile, 3, 3)},
      {"A\nB\n", Counted(Work::kSendingFile, 2, 2)},
      {"A\r\nB\r\n\x1a"
       "C\r\n",
       Counted(Work::kSendingFile, 2, 2)},  // the Ctrl-Z ends it, as the send does
      {"", Counted(Work::kSendingFile, 0, 0)},
  };
  for (const Case& c : cases) {
    Rig rig;
    TransferScratch scratch(rig);
    scratch.drive.Write("DATA.TXT", c.file);
    EXPECT_EQ(rig.Run([](Korax& k) { SendWholeFile(k, "A:DATA.TXT"); }), testing::kReturned);
    EXPECT_EQ(rig.display.progress, c.told) << c.file;
  }

  // A record of a parameter file: its lines, with no total known beforehand.
  Rig rig;
  TransferScratch scratch(rig);
  scratch.drive.Write("SET.PRM", "S1\r\n#00=5\r\n#01=6\r\n#02=7\r\nS2\r\n#00=8\r\n");
  rig.keys.Type("1").Enter();
  EXPECT_EQ(rig.Run([](Korax& k) { SendRecordBody(k, "A:SET.PRM"); }), testing::kReturned);
  EXPECT_EQ(rig.display.progress, Counted(Work::kSendingRecord, 0, 3));

  // A file that does not open is no work at all.
  Rig missing;
  TransferScratch none(missing);
  EXPECT_EQ(missing.Run([](Korax& k) { SendWholeFile(k, "A:NONE.TXT"); }), testing::kReturned);
  EXPECT_TRUE(missing.display.progress.empty());
}

TEST(WorkProgress, TheLineIsToldAtStartUpAndAtEachRateChange) {
  Rig rig;
  rig.keys.Enter().Type("2").Idle().Type("BL").Enter().Idle().Key(keys::kF1);
  rig.Run([](Korax& k) {
    AskPortAndDrawScreen(k);
    TerminalLoop(k);
  });
  EXPECT_EQ(rig.display.lines, (std::vector<std::pair<int, int>>{{0, 9600}, {0, 1200}}));
  EXPECT_TRUE(rig.display.progress.empty()) << "the terminal loop is no long work";
}

}  // namespace
}  // namespace korax
