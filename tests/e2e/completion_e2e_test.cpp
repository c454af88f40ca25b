// The bash completion of korax and telk-sim, run in bash as the shell runs it: what a Tab
// offers after the words typed so far, in a directory of record files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/korax_session.hpp"

namespace korax::e2e {
namespace {

// The words offered, each followed by '|'.
std::string Offered(const std::filesystem::path& dir, const std::vector<std::string>& words) {
  std::string script = "export LC_ALL=C\ncd '" + dir.string() + "' || exit 1\n";
  script += "source '" KORAX_SOURCE_DIR "/packaging/bash-completion/korax'\n";
  script += "source '" KORAX_SOURCE_DIR "/packaging/bash-completion/telk-sim'\n";
  script += "COMP_WORDS=(";
  for (std::string word : words) {
    for (std::size_t at = 0; (at = word.find('\'', at)) != std::string::npos; at += 4) {
      word.replace(at, 1, "'\\''");
    }
    script += "'" + word + "' ";
  }
  script += ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n";
  script += words[0] == "telk-sim" ? "_telk_sim\n" : "_korax\n";
  script += "for w in \"${COMPREPLY[@]}\"; do printf '%s|' \"$w\"; done\n";
  const std::filesystem::path file = dir / "complete.sh";
  std::ofstream(file) << script;
  // A completion that blocks (on a FIFO, say) ends here rather than hold up the tests.
  FILE* bash = popen(("timeout 10 bash --norc --noprofile '" + file.string() + "'").c_str(), "r");
  std::string out;
  if (bash == nullptr) return out;
  char buffer[512];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, bash)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(bash), 0);
  return out;
}

TEST(Completion, CommandsOptionsFilesAndSerialNumbers) {
  const ScratchDir dir("completion");
  std::ofstream(dir.path() / "line3.prm") << "S12345\r\n#00=1\r\nSab12\r\n#00=2\r\n";
  std::ofstream(dir.path() / "T.DTL") << "S7\r\n";
  std::ofstream(dir.path() / "job.txt") << "#00=1\n";
  std::ofstream(dir.path() / "fleet.toml") << "records = \"r\"\n";
  struct Case {
    std::vector<std::string> words;
    std::string offered;
  };
  const std::vector<Case> cases = {
      {{"korax", "re"}, "restore|records|"},
      {{"korax", "backup", "l"}, "line3.prm|"},
      {{"korax", "backup", "line3", ""}, "12345|ab12|"},
      {{"korax", "diff", "line3.prm", "a"}, "ab12|"},
      {{"korax", "diff", "line3", "1", "l"}, "line3.prm|"},
      {{"korax", "restore", "line3", "1", ""}, ""},
      {{"korax", "table", "d"}, "diff|"},
      {{"korax", "fl"}, "fleet|"},
      {{"korax", "fleet", ""}, "check|backup|diff|status|"},
      {{"korax", "fleet", "backup", "f"}, "fleet.toml|"},
      {{"korax", "fleet", "backup", "fleet.toml", "--d"}, "--drive-timeout|"},
      {{"korax", "fleet", "check", "f"}, "fleet.toml|"},
      {{"korax", "table", "backup", ""}, "T.DTL|"},
      {{"korax", "table", "diff", "T.DTL", ""}, "7|"},
      {{"korax", "records", ""}, "T.DTL|line3.prm|"},
      {{"korax", "send", "j"}, "job.txt|"},
      {{"korax", "send", "line3.prm", "1"}, "12345|"},
      {{"korax", "backup", "x", "1", "--re"}, "--replace|"},
      {{"korax", "monitor", "--li"}, "--listen|"},
      {{"korax", "restore", "line3", "1", "--d"}, "--dry-run|"},
      {{"korax", "ask", "--j"}, "--json|"},
      {{"korax", "a"}, "ask|"},
      {{"korax", "status", "--ax"}, "--axis|"},
      {{"korax", "backup", "--axis", ""}, ""},
      {{"korax", "backup", "--axis", "2", "l"}, "line3.prm|"},
      {{"korax", "records", "--a"}, ""},
      {{"korax", "status", "--bps", ""}, "1200|4800|9600|"},
      {{"korax", "--bps", "=", "96"}, "9600|"},
      {{"korax", "--sim-fault", "n"}, "none|no-cr|noise|"},
      {{"korax", "--simulate", "--sim-b"}, "--sim-bps|"},
      {{"korax", "--sim-bps", "4"}, "4800|"},
      {{"korax", "--com1", "./l"}, "./line3.prm|"},
      {{"korax", "--list"}, "--list-ports|"},
      {{"telk-sim", "--fault", "s"}, "slow|silent|"},
      {{"telk-sim", "--fault", "t"}, "twice|"},
      {{"telk-sim", "--b"}, "--bps|--bus|"},
      {{"telk-sim", "--bus", ""}, ""},
      {{"telk-sim", "--v"}, "--values|--version|"},
  };
  for (const Case& c : cases) {
    std::string typed;
    for (const std::string& word : c.words) typed += word + " ";
    EXPECT_EQ(Offered(dir.path(), c.words), c.offered) << typed;
  }
  // Every serial device of the machine is offered after --com1.
  if (std::filesystem::exists("/dev/ttyS0")) {
    EXPECT_NE(Offered(dir.path(), {"korax", "--com1", "/dev/ttyS"}).find("/dev/ttyS0|"),
              std::string::npos);
  }
}

// Record files and names as an attacker or an odd plant would make them: serial numbers that
// are shell code or hold a space come out quoted, a name with a line feed whole, and only the
// head of a regular file is read.
TEST(Completion, HostileRecordFilesComeOutQuotedWholeAndBounded) {
  const ScratchDir dir("completion-hostile");
  const auto put = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir.path() / name, std::ios::binary) << text;
  };
  put("code.prm", "S$(touch${IFS}MARK)\r\n#00=1\r\nS`touch MARK`;x\r\n");
  put("space.prm", "SLINE 7\r\nS'q\"\r\n");
  put("new\nline.prm", "S1\r\n");
  put("new.txt", "");
  ASSERT_EQ(mkfifo((dir.path() / "fifo.prm").c_str(), 0600), 0);
  // A sparse file of 4 GiB without a line end behind its first header, and a header beyond the
  // head that is read.
  {
    const int fd = open((dir.path() / "huge.prm").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "S1\n", 3), 3);
    ASSERT_EQ(pwrite(fd, "\nS2\n", 4, 2 << 20), 4);
    ASSERT_EQ(ftruncate(fd, 4LL << 30), 0);
    close(fd);
  }
  struct Case {
    std::vector<std::string> words;
    std::string offered;
  };
  const std::vector<Case> cases = {
      {{"korax", "backup", "code", ""}, "\\$\\(touch\\$\\{IFS\\}MARK\\)|\\`touch\\ MARK\\`\\;x|"},
      {{"korax", "backup", "space.prm", ""}, "LINE\\ 7|\\'q\\\"|"},
      {{"korax", "backup", "space.prm", "LINE\\ "}, "LINE\\ 7|"},
      {{"korax", "backup", "'space.prm'", "'L"}, "LINE\\ 7|"},
      {{"korax", "records", "new"}, "new\nline.prm|"},
      {{"korax", "send", "ne"}, "new\nline.prm|new.txt|"},
      {{"korax", "diff", "fifo", ""}, ""},
      {{"korax", "backup", "huge", ""}, "1|"},
      {{"korax", "", ""}, "backup|restore|diff|table|status|send|records|ask|monitor|fleet|"},
  };
  for (const Case& c : cases) {
    std::string typed;
    for (const std::string& word : c.words) typed += word + " ";
    EXPECT_EQ(Offered(dir.path(), c.words), c.offered) << typed;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "MARK"));
}

}  // namespace
}  // namespace korax::e2e
