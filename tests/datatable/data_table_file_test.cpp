// Saving the data table: the record's bytes on disk, append, replace with its backup, the
// name rules, and the editor going on afterwards.
#include "datatable/data_table_file.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/keys.hpp"
#include "datatable/data_table_editor.hpp"
#include "records/dos_name.hpp"
#include "records/test_files.hpp"
#include "support/fake_platform.hpp"

namespace korax {
namespace {

using testing::Dos;
using testing::Rig;
using testing::RowTrimmed;
using testing::TempDrive;
using testing::Two;

// The record's text as written (LF line ends), for the drive's table with entry n = n * 5000
// unless `changed` says otherwise.
std::string Record(const std::string& header, int changed_entry = -1,
                   const std::string& changed_value = "") {
  std::string text = header + "\n";
  for (int n = 0; n < 48; ++n) {
    const std::string value = n == changed_entry ? changed_value : std::to_string(n * 5000);
    text += "#DTPT=" + Two(n) + "\n*DTPT=" + value + "\n";
  }
  return text;
}

std::vector<std::uint8_t> Keys(std::initializer_list<std::string_view> parts) {
  std::vector<std::uint8_t> bytes;
  for (std::string_view p : parts) bytes.insert(bytes.end(), p.begin(), p.end());
  return bytes;
}

const std::string kF3{'\0', static_cast<char>(keys::kF3)};
const std::string kF1{'\0', static_cast<char>(keys::kF1)};
const std::string kDown{'\0', static_cast<char>(keys::kDown)};

int RunEditor(Rig& rig, const std::vector<std::uint8_t>& keys) {
  rig.keys.Idle();
  for (std::uint8_t b : keys) rig.keys.Bytes({b});
  return rig.Run([](Korax& k) { RunDataTableEditor(k); });
}

TEST(DataTableSave, NewFileHoldsOneRecordOf97Lines) {
  Rig rig;
  TempDrive drive(rig.k);
  rig.drive.values().table[7] = "";
  EXPECT_EQ(RunEditor(rig, Keys({kF3, "\r", "ab12\r"})), testing::kScriptDone);
  const std::string bytes = drive.Read("VELDAR.DTL");
  EXPECT_EQ(bytes, Dos(Record("Sab12", 7, "")));
  int lines = 0;
  for (char c : bytes) lines += c == '\n';
  EXPECT_EQ(lines, 97);
  EXPECT_NE(bytes.find("\r\n*DTPT=\r\n#DTPT=08\r\n"), std::string::npos);  // the empty entry
  EXPECT_EQ(RowTrimmed(rig.k.screen, 24),
            "Last file saved to " + AbsolutePath(DosPath(rig.k.disk, "A:VELDAR.DTL")));
}

// The record saved holds the values as edited, and the editor goes on where it was.
TEST(DataTableSave, SavesEditsAndReturnsToTheEditor) {
  Rig rig;
  TempDrive drive(rig.k);
  EXPECT_EQ(RunEditor(rig, Keys({kDown, kDown, "-42", kF3, "\r", "7\r", "9"})),
            testing::kScriptDone);
  EXPECT_EQ(drive.Read("VELDAR.DTL"), Dos(Record("S7", 2, "-42")));
  EXPECT_EQ(std::string(rig.k.DataTable[2].begin(), rig.k.DataTable[2].begin() + 5), "-429\r");
  EXPECT_EQ(rig.k.screen.HardwareCursor(), (Place{16, 3}));
  EXPECT_EQ(rig.k.screen.Attribute(), 0x1F);
  EXPECT_EQ(rig.k.screen.At(1, 3).attr, 0x2F);
}

TEST(DataTableSave, NewSerialNumberIsAppended) {
  Rig rig;
  TempDrive drive(rig.k);
  const std::string earlier = Dos("Sold\n#DTPT=00\n*DTPT=1\n");
  drive.Write("VELDAR.DTL", earlier);
  EXPECT_EQ(RunEditor(rig, Keys({kF3, "\r", "new\r"})), testing::kScriptDone);
  EXPECT_EQ(drive.Read("VELDAR.DTL"), earlier + Dos(Record("Snew")));
  EXPECT_FALSE(drive.Exists("VELDAR.bak"));
}

// A known serial number (in another case) replaces that record's body after Y; the header
// stays as first saved, the other records stay, and the previous file is the backup.
TEST(DataTableSave, KnownSerialNumberIsReplacedAfterYes) {
  Rig rig;
  TempDrive drive(rig.k);
  const std::string first = Dos("Sfirst\n#DTPT=00\n*DTPT=1\n");
  const std::string old = Dos("SAB12\n#DTPT=00\n*DTPT=old\n");
  const std::string last = Dos("Slast\n#DTPT=00\n*DTPT=3\n");
  drive.Write("VELDAR.DTL", first + old + last);
  EXPECT_EQ(RunEditor(rig, Keys({kF3, "\r", "ab12\r", "y"})), testing::kScriptDone);
  EXPECT_EQ(drive.Read("VELDAR.DTL"), first + Dos(Record("SAB12")) + last);
  EXPECT_EQ(drive.Read("VELDAR.bak"), first + old + last);
}

// Any other key at the question writes nothing; an extended key declines with its 0 and its
// scan code reaches the key loop (F1 leaves the editor).
TEST(DataTableSave, DeclinedReplaceLeavesTheFile) {
  for (const std::string& answer : {std::string("n"), kF1}) {
    Rig rig;
    TempDrive drive(rig.k);
    const std::string old = Dos("S5\n#DTPT=00\n*DTPT=old\n");
    drive.Write("VELDAR.DTL", old);
    const int status = RunEditor(rig, Keys({kF3, "\r", "5\r", answer}));
    EXPECT_EQ(drive.Read("VELDAR.DTL"), old);
    EXPECT_FALSE(drive.Exists("VELDAR.bak"));
    if (answer == "n") {
      EXPECT_EQ(status, testing::kScriptDone);
      EXPECT_EQ(RowTrimmed(rig.k.screen, 24), "");
    } else {
      EXPECT_EQ(status, testing::kReturned);  // left the editor
      EXPECT_EQ(rig.k.screen.HardwareCursor(), (Place{40, 8}));
    }
  }
}

TEST(DataTableSave, TypedNamesTakeTheDtlRule) {
  // Typed with a drive letter so the file lands in the test's drive A:.
  const std::pair<std::string, std::string> cases[] = {
      {"A:table", "table.dtl"},       {"A:TABLE.DTL", "TABLE.DTL"}, {"A:table.Dtl", "table.Dtl"},
      {"A:data.txt", "data.txt.dtl"}, {"A:x.dtlx", "x.dtlx"},
  };
  for (const auto& [typed, stored] : cases) {
    Rig rig;
    TempDrive drive(rig.k);
    EXPECT_EQ(RunEditor(rig, Keys({kF3, typed, "\r", "1\r"})), testing::kScriptDone);
    EXPECT_EQ(drive.Read(stored), Dos(Record("S1"))) << typed;
  }
}

TEST(DataTableSave, PromptsOnRow24) {
  Rig rig;
  TempDrive drive(rig.k);
  EXPECT_EQ(RunEditor(rig, Keys({kF3, "abc"})), testing::kScriptDone);
  EXPECT_EQ(RowTrimmed(rig.k.screen, 24), "Input filename (.DTL) (default is 'a:veldar.dtl'):abc");
  Rig second;
  TempDrive drive2(second.k);
  EXPECT_EQ(RunEditor(second, Keys({kF3, "\r", "xy"})), testing::kScriptDone);
  EXPECT_EQ(RowTrimmed(second.k.screen, 24), "Input serial number:xy");
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(second.k.screen.At(col, 24).attr, 0x1F);
}

}  // namespace
}  // namespace korax
