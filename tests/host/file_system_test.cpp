// The record files' file system on Linux: what it refuses to open, and how, its temporary files,
// its lock, the links it follows and the owner it keeps.
#include "host/file_system.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/scratch_dir.hpp"

namespace korax {
namespace {

namespace fs = std::filesystem;

// Serves as both user id and group id wherever root hands a file or link to someone else, and is
// compared with the owner and group read back.
constexpr uid_t kNobody = 65534;

// A scratch directory whose files are named by `dir / "NAME"`.
struct TempDir : testing::ScratchDir {
  TempDir() : ScratchDir("korax-fs") {}
  // Gives a string rather than an fs::path, so a second / cannot be chained: nested names are
  // written whole, as in "sets/REAL.PRM", and code that needs a path starts from dir.path().
  std::string operator/(const std::string& name) const { return Path(name); }
};

TEST(PosixFileSystem, OpensOnlyRegularFilesAndNeverBlocks) {
  TempDir dir;
  std::ofstream(dir / "SET.PRM") << "S1\n";
  ASSERT_EQ(mkfifo((dir / "FIFO.PRM").c_str(), 0600), 0);  // no writer: a blocking open would hang
  fs::create_symlink(dir / "SET.PRM", dir / "LINK.PRM");
  PosixFileSystem files;
  // The two flags say whether an open in that mode must succeed; every path is tried first for
  // reading, then for writing.
  const struct {
    std::string path;
    bool for_reading;
    bool for_writing;
  } cases[] = {
      {dir / "SET.PRM", true, true},
      {dir / "LINK.PRM", true, false},  // a writer is given the link's target, never the link
      {dir / "FIFO.PRM", false, false},
      {"/dev/zero", false, false},
      {dir.path().string(), false, false},
      {dir / "MISSING.PRM", false, false},
  };
  for (const auto& c : cases) {
    for (const bool writing : {false, true}) {
      const FileHandle file = files.OpenRegular(c.path, writing);
      EXPECT_EQ(file != kNoFile, writing ? c.for_writing : c.for_reading) << c.path << writing;
      if (file != kNoFile) {
        // The handle is a plain descriptor, so its status flags can be read back: an open that
        // avoids waiting on a FIFO must not leave O_NONBLOCK set on the file it returns.
        EXPECT_EQ(fcntl(file, F_GETFL) & O_NONBLOCK, 0) << "reads block as usual on a file";
        files.Close(file);
      }
    }
  }
  // The refused opens, the one for writing included, must leave the FIFO itself in place.
  EXPECT_EQ(fs::status(dir / "FIFO.PRM").type(), fs::file_type::fifo);
}

TEST(PosixFileSystem, TemporaryFilesAreNewAndPrivateAndCreateNewNeverReusesAName) {
  TempDir dir;
  PosixFileSystem files;
  std::set<std::string> paths;
  // The same directory and prefix are used three times while the earlier files still exist, so the
  // set reaches three paths only if each call picks a new name.
  for (int i = 0; i < 3; ++i) {
    std::string path;
    const FileHandle file = files.CreateTemporary(dir.path().string(), ".SET.PRM.korax-", path);
    ASSERT_NE(file, kNoFile);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(path.rfind(dir / ".SET.PRM.korax-", 0), 0u) << path;
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    paths.insert(path);
    files.Close(file);
  }
  EXPECT_EQ(paths.size(), 3u);
  std::string none;
  EXPECT_EQ(files.CreateTemporary(dir / "no-such-dir", ".X.", none), kNoFile);

  // The link dangles: a create that followed it would make ELSEWHERE, while one that insists on a
  // new name fails on the link itself.
  fs::create_symlink(dir / "ELSEWHERE", dir / "PLANTED.PRM");
  EXPECT_EQ(files.CreateNew(dir / "PLANTED.PRM"), kNoFile);
  EXPECT_FALSE(fs::exists(dir / "ELSEWHERE")) << "a planted link was followed";
  const FileHandle made = files.CreateNew(dir / "NEW.PRM");
  ASSERT_NE(made, kNoFile);
  EXPECT_EQ(files.CreateNew(dir / "NEW.PRM"), kNoFile);
  files.Close(made);
}

TEST(PosixFileSystem, TheLockOfAnotherOpenFileIsBusyUntilItIsClosed) {
  TempDir dir;
  std::ofstream(dir / "SET.PRM") << "S1\n";
  PosixFileSystem files;
  // Two separate opens of one file in one process: the second is busy only if the lock belongs to
  // the open file, since a lock held per process would be granted again.
  const FileHandle first = files.OpenRegular(dir / "SET.PRM", true);
  const FileHandle second = files.OpenRegular(dir / "SET.PRM", true);
  ASSERT_EQ(files.TryLock(first), LockState::kLocked);
  EXPECT_EQ(files.TryLock(second), LockState::kBusy);
  files.Close(first);
  EXPECT_EQ(files.TryLock(second), LockState::kLocked);
  files.Close(second);
}

TEST(PosixFileSystem, ResolvesLinksToTheirLastTarget) {
  TempDir dir;
  fs::create_directory(dir.path() / "sets");
  std::ofstream(dir / "sets/REAL.PRM") << "S1\n";
  // Relative targets count from the link's own directory, not the current one. B.PRM leads to
  // A.PRM, then to sets/REAL.PRM.
  fs::create_symlink("sets/REAL.PRM", dir / "A.PRM");
  fs::create_symlink("A.PRM", dir / "B.PRM");
  fs::create_symlink("sets/NEW.PRM", dir / "DANGLING.PRM");
  fs::create_symlink("LOOP2.PRM", dir / "LOOP1.PRM");
  fs::create_symlink("LOOP1.PRM", dir / "LOOP2.PRM");
  PosixFileSystem files;
  EXPECT_EQ(files.ResolveLinks(dir / "B.PRM"), dir.path().string() + "/sets/REAL.PRM");
  EXPECT_EQ(files.ResolveLinks(dir / "sets/REAL.PRM"), dir / "sets/REAL.PRM");
  // A dangling link still resolves to the name it points to, though no file is there yet; a loop
  // gives an empty string instead.
  EXPECT_EQ(files.ResolveLinks(dir / "DANGLING.PRM"), dir.path().string() + "/sets/NEW.PRM");
  EXPECT_EQ(files.ResolveLinks(dir / "NEW.PRM"), dir / "NEW.PRM");
  EXPECT_EQ(files.ResolveLinks(dir / "LOOP1.PRM"), "");
  // Facts describes the name itself: B.PRM ends at a regular file but is reported as a link.
  EXPECT_EQ(files.Facts(dir / "B.PRM").kind, FileKind::kLink);
  EXPECT_EQ(files.Facts(dir / "sets").kind, FileKind::kDirectory);
  EXPECT_EQ(files.Facts(dir / "sets/REAL.PRM").kind, FileKind::kRegular);
}

// As in open(2): in a sticky directory that anyone may write, a link of another user is not
// followed unless it belongs to the directory's owner.
TEST(PosixFileSystem, AStrangersLinkInASharedStickyDirectoryIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
  TempDir dir;
  fs::create_directory(dir.path() / "shared");
  fs::permissions(dir.path() / "shared", fs::perms::all | fs::perms::sticky_bit);
  std::ofstream(dir / "MINE.PRM") << "S1\n";
  fs::create_symlink(dir / "MINE.PRM", dir / "shared/PLANTED.PRM");
  fs::create_symlink(dir / "MINE.PRM", dir / "shared/OWN.PRM");
  // lchown changes the link; chown would follow it and give away MINE.PRM. OWN.PRM stays with
  // root, who also owns the directory, so it may be followed.
  ASSERT_EQ(lchown((dir / "shared/PLANTED.PRM").c_str(), kNobody, kNobody), 0);
  PosixFileSystem files;
  EXPECT_EQ(files.ResolveLinks(dir / "shared/PLANTED.PRM"), "");
  EXPECT_EQ(files.ResolveLinks(dir / "shared/OWN.PRM"), dir / "MINE.PRM");
}

TEST(PosixFileSystem, TakesTheModeAndWhereItMayTheOwnerOfAnotherFile) {
  TempDir dir;
  std::ofstream(dir / "OLD.PRM") << "S1\n";
  // Owner read and write plus group read make 0640. A temporary file starts at 0600, so the group
  // bit shows that the mode was taken over.
  fs::permissions(dir / "OLD.PRM",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Only root can give a file away, so an ordinary user's run checks the mode alone.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown((dir / "OLD.PRM").c_str(), kNobody, kNobody), 0);
  }
  PosixFileSystem files;
  const FileFacts like = files.Facts(dir / "OLD.PRM");
  std::string path;
  const FileHandle file = files.CreateTemporary(dir.path().string(), ".OLD.PRM.", path);
  ASSERT_NE(file, kNoFile);
  files.TakeOwnerAndMode(file, like);
  const FileFacts got = files.FactsOf(file);
  files.Close(file);
  EXPECT_EQ(got.mode, 0640u);
  if (root) {
    EXPECT_EQ(got.owner, kNobody);
    EXPECT_EQ(got.group, kNobody);
  }
}

TEST(PosixFileSystem, SyncsDirectoriesThatExist) {
  TempDir dir;
  std::ofstream(dir / "SET.PRM") << "S1\n";
  PosixFileSystem files;
  EXPECT_TRUE(files.SyncDirectory(dir.path().string()));
  EXPECT_TRUE(files.SyncDirectory(""));
  // An existing regular file is refused just like a missing path.
  EXPECT_FALSE(files.SyncDirectory(dir / "SET.PRM"));
  EXPECT_FALSE(files.SyncDirectory(dir / "missing"));
}

}  // namespace
}  // namespace korax
