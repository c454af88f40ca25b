// LPT1 as an appended file and as a spooler fed on its standard input; file syncing.
#include "host/lp_printer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/file_sync.hpp"
#include "host/signals.hpp"

namespace korax {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  TempDir() {
    char templ[] = "/tmp/korax-lpt-XXXXXX";
    path = mkdtemp(templ);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Print(Printer& printer, const std::string& text) {
  auto job = printer.OpenLpt1();
  if (!job) return false;
  const bool wrote = job->Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  return job->Close() && wrote;
}

TEST(LpPrinter, DeviceFileIsAppendedToJobByJob) {
  TempDir dir;
  const fs::path lpt = dir.path / "lp0";
  std::ofstream(lpt, std::ios::binary) << "earlier\r\n";
  LpPrinter printer(lpt.string());
  EXPECT_TRUE(Print(printer, "#00=250\r\n"));
  EXPECT_TRUE(Print(printer, "\f#01=7\r\n"));
  EXPECT_EQ(Slurp(lpt), "earlier\r\n#00=250\r\n\f#01=7\r\n");

  LpPrinter nowhere((dir.path / "no-such-dir" / "lp0").string());
  EXPECT_EQ(nowhere.OpenLpt1(), nullptr);
}

TEST(LpPrinter, SpoolerGetsTheJobOnItsInputAndItsStatusCounts) {
  InstallSignalHandlers();  // a spooler that quits early must fail the job, not kill us
  TempDir dir;
  const fs::path spooled = dir.path / "job";
  const std::string big(256 * 1024, 'x');
  struct Case {
    std::vector<std::string> command;
    std::string text;
    bool ok;
  };
  const std::vector<Case> cases = {
      {{"sh", "-c", "cat > '" + spooled.string() + "'"}, "#00=250\r\n\f", true},
      {{"sh", "-c", "cat > /dev/null; exit 3"}, "page\r\n", false},
      {{"sh", "-c", "exit 0"}, big, false},  // took nothing: the write fails
      {{"sh", "-c", "echo 'request id is lp-1' ; echo noise >&2; cat > /dev/null"}, "p", true},
  };
  for (const Case& c : cases) {
    LpPrinter printer("", c.command);
    EXPECT_EQ(Print(printer, c.text), c.ok) << c.command.back();
  }
  EXPECT_EQ(Slurp(spooled), "#00=250\r\n\f");

  LpPrinter missing("", {"korax-no-such-spooler"});
  EXPECT_EQ(missing.OpenLpt1(), nullptr);
}

TEST(FsyncFileSync, SyncsWhatExistsAndFailsOtherwise) {
  TempDir dir;
  const fs::path file = dir.path / "VELDAR.PRM";
  std::ofstream(file) << "S1\n";
  FsyncFileSync sync;
  EXPECT_TRUE(sync.SyncFile(file.string()));
  EXPECT_FALSE(sync.SyncFile((dir.path / "missing").string()));
  EXPECT_TRUE(sync.SyncDirectory(dir.path.string()));
  EXPECT_TRUE(sync.SyncDirectory(""));
  EXPECT_FALSE(sync.SyncDirectory(file.string()));
}

}  // namespace
}  // namespace korax
