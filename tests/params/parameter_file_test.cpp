// Parameter records: the saved bytes, and the reading of body lines from good and bad files.
#include "params/parameter_file.hpp"

#include <gtest/gtest.h>

#include "records/parameter_records.hpp"
#include "records/test_files.hpp"
#include "support/fake_platform.hpp"

namespace korax {
namespace {

using testing::Dos;
using testing::RecordLines;
using testing::Rig;
using testing::SampleValue;
using testing::SetValue;
using testing::TempDrive;

void FillSample(Korax& k) {
  // The sample set includes an empty value: SampleValue gives 26 for 2 and 39 for 3 but nothing
  // for 5, so a saved record must also carry a line with no text behind its '='.
  for (int n = 0; n < 64; ++n) SetValue(k, n, SampleValue(n));
}

TEST(SaveParameterSet, AppendsSixtyFiveLinesInTheRecordForm) {
  Rig rig;
  TempDrive drive(rig.k);
  FillSample(rig.k);
  SetValue(rig.k, 0, "250");
  SetValue(rig.k, 1, "8");
  drive.Write("VELDAR.PRM", Dos("S1\n#00=1\n"));
  // Enter accepts the default file name, then 123 names the record. The file holds only S1, so the
  // new record goes behind it and no Y is typed.
  rig.keys.Enter().Type("123").Enter();
  rig.Run([](Korax& k) { SaveParameterSet(k); });
  const std::string file = drive.Read("VELDAR.PRM");
  // With position 0, rfind matches at the very start or not at all. The text is spelled out here,
  // so the record form is also checked without RecordLines.
  EXPECT_EQ(file.rfind(Dos("S1\n#00=1\nS123\n#00=250\n#01=8\n#02=26\n#03=39\n#04=52\n#05=\n"), 0),
            0u);
  EXPECT_EQ(file, Dos("S1\n#00=1\n") + Dos(RecordLines("123", [&](int n) {
                    return n == 0 ? "250" : n == 1 ? "8" : SampleValue(n);
                  })));
  // Two old lines, then one header and 64 values.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 2 + 65);
}

TEST(SaveParameterSet, ReplacingTheDefaultFileReplacesTheSharedBackup) {
  Rig rig;
  TempDrive drive(rig.k);
  FillSample(rig.k);
  const std::string before = Dos(RecordLines("7", [](int) { return "0"; }));
  drive.Write("VELDAR.PRM", before);
  drive.Write("VELDAR.bak", "the data table file's backup\r\n");
  // Record 7 is already in the file, so a Y follows its number. Afterwards the backup holds the
  // old zeros, not the unrelated text written above.
  rig.keys.Enter().Type("7").Enter().Type("Y");
  rig.Run([](Korax& k) { SaveParameterSet(k); });
  EXPECT_EQ(drive.Read("VELDAR.PRM"), Dos(RecordLines("7", SampleValue)));
  EXPECT_EQ(drive.Read("VELDAR.bak"), before);
}

struct LineCase {
  const char* what;
  std::string file;
  std::vector<std::string> values;  // what successive reads give
};

TEST(ReadParameterLine, KeepsLinesInStepAndWithinTheBuffer) {
  const std::string long_value(50, '9');
  const LineCase cases[] = {
      {"plain lines", Dos("#00=250\n#01=\n#02=-5\n"), {"250", "", "-5"}},
      {"a value longer than the buffer",
       "#00=" + long_value + "\n#01=1\n",
       {long_value.substr(0, 39), "1"}},
      {"a line shorter than its four skipped characters", "#0\n#01=7\n", {"", "7"}},
      {"no line end at all", "#00=12", {"12", ""}},
      {"a Ctrl-Z in the middle", "#00=1\x1a#01=2\n", {"1", ""}},
  };
  for (const LineCase& c : cases) {
    Rig rig;
    TempDrive drive(rig.k);
    drive.Write("L.PRM", c.file);
    DosTextReader in(rig.k.disk, (drive.path() / "L.PRM").string());
    for (const std::string& expected : c.values) {
      ParameterLine line{};
      line.fill('x');
      const int length = ReadParameterLine(in, line);
      EXPECT_EQ(std::string(line.begin(), line.begin() + length), expected) << c.what;
      EXPECT_EQ(line[static_cast<std::size_t>(length)], kCr) << c.what;
    }
  }
}

TEST(ParameterRecordReader, StopsAtTheNextHeaderAndAtTheEndOfTheFile) {
  Rig rig;
  TempDrive drive(rig.k);
  drive.Write("R.PRM", Dos("#00=1\n\n#02=3\nS2\n#00=9\n"));
  DosTextReader in(rig.k.disk, (drive.path() / "R.PRM").string());
  ParameterRecordReader record(in);
  std::vector<std::string> values;
  std::vector<bool> more;
  for (int i = 0; i < 5; ++i) {
    ParameterLine line{};
    int length = -1;
    more.push_back(record.Next(line, length));
    values.emplace_back(line.begin(), line.begin() + length);
  }
  EXPECT_EQ(values, (std::vector<std::string>{"1", "", "3", "", ""}));
  EXPECT_EQ(more, (std::vector<bool>{true, true, true, false, false}));
}

}  // namespace
}  // namespace korax
