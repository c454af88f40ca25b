// The bash completion of korax and telk-sim, run in bash as the shell runs it: what a Tab
// offers after the words typed so far, in a directory of record files.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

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
  for (const std::string& word : words) script += "'" + word + "' ";
  script += ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n";
  script += words[0] == "telk-sim" ? "_telk_sim\n" : "_korax\n";
  script += "for w in \"${COMPREPLY[@]}\"; do printf '%s|' \"$w\"; done\n";
  const std::filesystem::path file = dir / "complete.sh";
  std::ofstream(file) << script;
  FILE* bash = popen(("bash --norc --noprofile '" + file.string() + "'").c_str(), "r");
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
      {{"korax", "table", "backup", ""}, "T.DTL|"},
      {{"korax", "table", "diff", "T.DTL", ""}, "7|"},
      {{"korax", "records", ""}, "T.DTL|line3.prm|"},
      {{"korax", "send", "j"}, "job.txt|"},
      {{"korax", "send", "line3.prm", "1"}, "12345|"},
      {{"korax", "backup", "x", "1", "--re"}, "--replace|"},
      {{"korax", "monitor", "--li"}, "--listen|"},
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

}  // namespace
}  // namespace korax::e2e
