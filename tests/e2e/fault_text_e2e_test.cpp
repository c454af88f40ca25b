// Text from outside on the user's terminal and in the files it makes: names of directories and
// devices, arguments and the terminal's type that hold control characters reach the standard
// output and error of the real korax escaped ("\x1b"), never as the bytes a terminal would act
// on; a drive's answer that a spreadsheet would take for a formula stays text in monitor's CSV.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/command_process.hpp"

namespace korax::e2e {
namespace {

namespace fs = std::filesystem;

// Whether the text holds a byte a terminal acts on: C0 but the line feed, DEL, C1 as UTF-8 or raw.
bool HoldsControl(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return true;
    if (byte >= 0x80 && byte <= 0x9F && (i == 0 || static_cast<unsigned char>(text[i - 1]) != 0xC3))
      return true;
  }
  return false;
}

struct Control {
  const char* what;
  std::string bytes;
  std::string shown;
};

const std::vector<Control>& Controls() {
  static const std::vector<Control> controls = {
      {"ESC", "\x1b]2;owned\x07", "\\x1b]2;owned\\x07"},
      {"CSI as UTF-8",
       "\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},
      {"OSC and ST as UTF-8",
       "\xc2\x9d"
       "0;x\xc2\x9c",
       "\\xc2\\x9d0;x\\xc2\\x9c"},
      {"a raw CSI",
       "\x9b"
       "31m",
       "\\x9b31m"},
      {"a line feed", "\nkorax: saved", "\\x0akorax: saved"},
      {"DEL and a backspace", "\x7f\x08", "\\x7f\\x08"},
  };
  return controls;
}

TEST(FaultText, ControlCharactersInNamesAndArgumentsAreShownEscaped) {
  const ScratchDir dir("fault-text");
  for (const Control& c : Controls()) {
    const std::string name = "d" + c.bytes;
    fs::create_directory(dir.path() / name);
    const std::string shown = (dir.path() / ("d" + c.shown)).string();

    // "... saved to" on the standard output.
    Ran r = Korax(dir.path(), {"--simulate", "--bps", "9600", "backup", name + "/line1", "1"});
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, "S1 saved to " + shown + "/line1.prm (appended, 64 parameters)\n") << c.what;
    EXPECT_FALSE(HoldsControl(r.out + r.err)) << c.what;

    // A command's failure on the standard error.
    r = Korax(dir.path(), {"records", name + "/none.prm"});
    EXPECT_EQ(r.status, 5) << c.what;
    EXPECT_EQ(r.err, "korax: cannot read " + shown + "/none.prm: no such file\n") << c.what;

    // A serial number argument in its usage error.
    r = Korax(dir.path(), {"backup", "x.prm", "A" + c.bytes});
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(
        r.err.substr(0, r.err.find('\n') + 1),
        "korax: the serial number 'A" + c.shown + "' holds a character a record file cannot keep\n")
        << c.what;

    // A device's name in its error.
    r = Korax(dir.path(), {"status", "--com1", "/dev/korax" + c.bytes});
    EXPECT_EQ(r.status, 3) << c.what;
    EXPECT_EQ(r.err, "korax: /dev/korax" + c.shown + ": no such device\n") << c.what;

    // An option's value in a usage error.
    r = Korax(dir.path(), {"status", "--bps", "9" + c.bytes});
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_NE(r.err.find("9" + c.shown), std::string::npos) << c.what << ": " << r.err;
    EXPECT_FALSE(HoldsControl(r.out + r.err)) << c.what;
  }
  // --json keeps its own escaping: the name as JSON spells it.
  const Ran json =
      Korax(dir.path(), {"records", "d" + Controls()[0].bytes + "/line1.prm", "--json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("/d\\u001b]2;owned\\u0007/line1.prm\","), std::string::npos) << json.out;
}

TEST(FaultText, TheTerminalsTypeInTheNoteAfterTheScreenIsGivenBack) {
  const ScratchDir dir("fault-text-term");
  Launch launch;
  launch.args = {"--simulate"};
  launch.cwd = dir.path().string();
  launch.columns = 132;  // the note on one row
  launch.env = {{"KORAX_GRAPHICS", "symbols"}, {"TERM", "xterm-korax\x1b]2;owned\x07"}};
  auto s = TerminalSession::Start(BinaryPath("korax"), launch);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->WaitUntil([&] { return s->AnyText(); }) && PassStartUp(*s, "\r")) << s->Dump();
  s->Send(kF1);
  EXPECT_EQ(s->WaitForExit(), 0);
  s->Pump(100ms);
  EXPECT_NE(s->Dump().find("TERM=xterm-korax\\x1b]2;owned\\x07;"), std::string::npos) << s->Dump();
  EXPECT_NE(s->Title(), "owned");
}

// Tab and Enter in a real bash: a serial number that is shell code, one with a space, a file
// name with a line feed each reach korax as one argument, as they stand, and run nothing.
TEST(FaultText, CompletedSerialNumbersAndNamesReachKoraxWholeAndRunNothing) {
  const ScratchDir dir("fault-completion");
  std::ofstream(dir.path() / "code.prm") << "S$(touch${IFS}MARK)\r\n#00=1\r\n";
  std::ofstream(dir.path() / "space.prm") << "SLINE 7\r\n#00=1\r\n";
  std::ofstream(dir.path() / "new\nline.prm") << "S1\r\n";
  // korax is a function here that shows its arguments, one to a line.
  std::ofstream(dir.path() / "rc") << "PS1='$ '\n"
                                      "source '" KORAX_SOURCE_DIR
                                      "/packaging/bash-completion/korax'\n"
                                      "korax() { printf '<%s>\\n' \"$@\"; }\n";
  Launch launch;
  launch.args = {"--noprofile", "--rcfile", (dir.path() / "rc").string(), "-i"};
  launch.cwd = dir.path().string();
  launch.columns = 100;
  auto s = TerminalSession::Start("/bin/bash", launch);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->WaitForText("$ ")) << s->Dump();
  struct Case {
    std::string typed;  // Tab completes the last word
    std::string shown;  // what korax was given
  };
  for (const Case& c :
       {Case{"korax backup code.prm ", "<backup>\n<code.prm>\n<$(touch${IFS}MARK)>"},
        Case{"korax backup space.prm ", "<backup>\n<space.prm>\n<LINE 7>"},
        Case{"korax records new", "<records>\n<new\nline.prm>"}}) {
    s->Send("clear\r");
    ASSERT_TRUE(s->WaitForQuiet()) << s->Dump();
    s->Send(c.typed + "\t");
    ASSERT_TRUE(s->WaitForQuiet()) << s->Dump();
    s->Send("\r");
    std::string rows;
    ASSERT_TRUE(s->WaitUntil([&] {
      rows.clear();
      for (int row = 1; row <= s->rows(); ++row) {
        std::string text = s->Row(row);
        text.erase(text.find_last_not_of(' ') + 1);
        if (text.starts_with("<") || text.ends_with(">")) rows += text + "\n";
      }
      return rows.find(c.shown) != std::string::npos;
    })) << c.typed
        << "\n"
        << s->Dump();
  }
  s->Send("exit\r");
  s->WaitForExit();
  EXPECT_FALSE(fs::exists(dir.path() / "MARK"));
}

TEST(FaultText, ADrivesAnswerThatLooksLikeAFormulaStaysTextInTheCsv) {
  const ScratchDir dir("fault-csv");
  std::ofstream(dir.path() / "values.prm") << "#07=@SUM(A1:A9)\n#08==HYPERLINK(\n#09=-250\n";
  struct Case {
    const char* command;
    std::string cell;
  };
  for (const Case& c :
       {Case{"#07", ",'@SUM(A1:A9),"}, Case{"#08", ",'=HYPERLINK(,"}, Case{"#09", ",-250,-250"}}) {
    const std::string csv = std::string("rows") + (c.command + 1) + ".csv";
    const Ran r =
        Korax(dir.path(), {"--simulate", "--sim-values", "values.prm", "--bps", "9600", "monitor",
                           c.command, "--every", "1000", "--for", "0.5", "--csv", csv});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string rows = ReadWholeFile(dir.path() / csv);
    ASSERT_EQ(rows.rfind("time,answer,value\n", 0), 0U) << rows;
    const std::string row = rows.substr(rows.find('\n') + 1);
    EXPECT_EQ(row.substr(row.find(',')), c.cell + "\n") << c.command;
  }
}

}  // namespace
}  // namespace korax::e2e
