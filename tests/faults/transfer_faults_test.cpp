// TELK.ERR under faults: a link planted in its place (also by another user in a shared sticky
// directory), a directory that takes no files, a full disk. The file a link points to stays
// byte for byte, and row 13 says when the log could not be kept.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "faults/in_child.hpp"
#include "records/test_files.hpp"
#include "support/fake_platform.hpp"
#include "transfer/file_transfer.hpp"

namespace korax {
namespace {

namespace fs = std::filesystem;
using testing::BecomeOrdinaryUser;
using testing::Dos;
using testing::kNobody;
using testing::Ms;
using testing::RowTrimmed;

const std::string kFile = Dos("one\ntwo\nthree\n");
const std::string kPrecious = Dos("precious\n");
const std::string kOldLog = Dos("E-S at line 9\n");

// What a transfer left: row 13 from column 30 and the bytes that went out.
struct Outcome {
  std::string row13;
  std::string sent;
};

// F6 on "A:job.txt" over the fakes, with `dir` as drive A: and the current directory; the
// drive interrupts the first line once when `report` is set.
Outcome RunTransfer(const fs::path& dir, bool report) {
  testing::ScriptedPeer peer;
  testing::Rig rig(&peer);
  rig.k.disk.drive_directories[0] = dir.string();
  fs::current_path(dir);
  if (report) peer.SendAt(Ms(1), "?E01\r");
  rig.keys.Type("A:job.txt").Enter();
  rig.Run([](Korax& k) { CopyFileToDrive(k); });
  const std::string row = RowTrimmed(rig.k.screen, 13);
  return {row.size() > 29 ? row.substr(29) : "", rig.port.SentText()};
}

// The transfer in a child process after `setup` (another user, a size limit).
Outcome RunTransferInChild(const fs::path& dir, bool report, const std::function<void()>& setup) {
  const std::string out = testing::RunInChild(setup, [&] {
    const Outcome o = RunTransfer(dir, report);
    return o.row13 + '\0' + o.sent;
  });
  const std::size_t zero = out.find('\0');
  if (zero == std::string::npos) return {out, ""};
  return {out.substr(0, zero), out.substr(zero + 1)};
}

class TransferFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "korax-faults-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    Write("job.txt", kFile);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    std::error_code error;
    fs::permissions(dir_, fs::perms::owner_all, error);
    fs::remove_all(dir_, error);
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  fs::file_type TypeOf(const std::string& name) const {
    std::error_code error;
    return fs::symlink_status(dir_ / name, error).type();
  }

  fs::path old_cwd_ = fs::current_path();
  fs::path dir_;
};

// A link in the log's place is replaced by the new log, never followed: the file it points to
// (or the other name of a hard link) stays byte for byte, and a dangling link creates nothing.
TEST_F(TransferFaults, ALinkInPlaceOfTheLogIsReplacedNeverFollowed) {
  struct Case {
    const char* what;
    void (*plant)(const fs::path& dir);
  };
  const Case cases[] = {
      {"symbolic link",
       [](const fs::path& d) { fs::create_symlink(d / "VICTIM.TXT", d / "TELK.ERR"); }},
      {"relative symbolic link",
       [](const fs::path& d) { fs::create_symlink("VICTIM.TXT", d / "TELK.ERR"); }},
      {"dangling symbolic link",
       [](const fs::path& d) { fs::create_symlink(d / "NEW.TXT", d / "TELK.ERR"); }},
      {"hard link",
       [](const fs::path& d) { fs::create_hard_link(d / "VICTIM.TXT", d / "TELK.ERR"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Write("VICTIM.TXT", kPrecious);
    c.plant(dir_);
    const Outcome o = RunTransfer(dir_, true);
    EXPECT_EQ(o.row13, "E-S at line 0");
    EXPECT_EQ(o.sent, "one\rtwo\rthree\r");
    EXPECT_EQ(Read("VICTIM.TXT"), kPrecious);
    EXPECT_EQ(TypeOf("TELK.ERR"), fs::file_type::regular);
    EXPECT_EQ(Read("TELK.ERR"), Dos("E-S at line 0\n"));
    EXPECT_EQ(Names(), (std::set<std::string>{"TELK.ERR", "VICTIM.TXT", "job.txt"}));
  }
}

// In a shared sticky directory another user's link as TELK.ERR may be neither followed nor
// replaced: the transfer goes out whole, row 13 says the log was not written, and the file the
// link points to (the user's own) stays byte for byte.
TEST_F(TransferFaults, AnotherUsersLinkInASharedDirectoryIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
  Write("VICTIM.TXT", kPrecious);
  ASSERT_EQ(chown((dir_ / "VICTIM.TXT").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown((dir_ / "job.txt").c_str(), kNobody, kNobody), 0);
  fs::create_symlink(dir_ / "VICTIM.TXT", dir_ / "TELK.ERR");  // root's link
  fs::permissions(dir_, fs::perms::all | fs::perms::sticky_bit);
  const Outcome o = RunTransferInChild(dir_, true, BecomeOrdinaryUser);
  EXPECT_EQ(o.row13, "TELK.ERR not written!");
  EXPECT_EQ(o.sent, "one\rtwo\rthree\r");
  EXPECT_EQ(Read("VICTIM.TXT"), kPrecious);
  EXPECT_EQ(TypeOf("TELK.ERR"), fs::file_type::symlink);
  EXPECT_EQ(Names(), (std::set<std::string>{"TELK.ERR", "VICTIM.TXT", "job.txt"}));
}

// A log that cannot be kept is reported on row 13 after a transfer that went out whole. On a
// full disk (writes past the file size limit fail, as there) the old log and the part of the
// new one are taken away; an empty log still fits and is true. A directory that takes no files
// cannot lose its old log either: row 13 is then all that tells.
TEST_F(TransferFaults, ALogThatCannotBeWrittenIsReportedAndNeverLeftStale) {
  struct Case {
    const char* what;
    bool read_only;
    bool report;
    const char* row13;
    std::set<std::string> names;
    std::optional<std::string> log_after;  // when a TELK.ERR is left
  };
  const Case cases[] = {
      {"full disk", false, true, "TELK.ERR not written!", {"job.txt"}, std::nullopt},
      {"full disk, silent drive", false, false, "", {"TELK.ERR", "job.txt"}, ""},
      {"read-only directory",
       true,
       true,
       "TELK.ERR not written!",
       {"TELK.ERR", "job.txt"},
       kOldLog},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Write("TELK.ERR", kOldLog);
    std::function<void()> setup = [] {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit none{0, 0};
      setrlimit(RLIMIT_FSIZE, &none);
    };
    if (c.read_only) {
      fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
      setup = BecomeOrdinaryUser;
    }
    const Outcome o = RunTransferInChild(dir_, c.report, setup);
    EXPECT_EQ(o.row13, c.row13);
    EXPECT_EQ(o.sent, "one\rtwo\rthree\r");
    EXPECT_EQ(Names(), c.names);
    if (c.log_after) {
      EXPECT_EQ(Read("TELK.ERR"), *c.log_after);
    }
  }
}

}  // namespace
}  // namespace korax
