// Saves that fail part-way: the disk full, a directory that takes no files, a file that cannot
// be read, the process killed at any moment. The file on disk is always the old one or the
// complete new one, and row 24 says when the save did not happen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "datatable/data_table_file.hpp"
#include "faults/in_child.hpp"
#include "params/disk_mode.hpp"
#include "params/parameter_file.hpp"
#include "params/parameter_tool.hpp"
#include "records/record_save.hpp"
#include "records/serial_record.hpp"
#include "records/test_files.hpp"
#include "support/fake_platform.hpp"
#include "transfer/file_transfer.hpp"

namespace korax {
namespace {

namespace fs = std::filesystem;
using testing::Dos;
using testing::Row;
using testing::RowTrimmed;

using testing::BecomeOrdinaryUser;
using testing::kNobody;

void Fill(std::span<ValueText> table, const std::string& text) {
  for (ValueText& slot : table) {
    slot.fill(0);
    std::copy(text.begin(), text.end(), slot.begin());
    slot[text.size()] = kCr;
  }
}

struct SaveKind {
  const char* name;
  const char* file;  // the default file on drive A:
  void (*save)(Korax&);
  std::string (*record)(const std::string& serial, const std::string& value);
};

std::string ParameterRecord(const std::string& serial, const std::string& value) {
  std::string text = "S" + serial + "\n";
  for (int n = 0; n < 64; ++n) {
    text += "#" + std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)} +
            "=" + value + "\n";
  }
  return Dos(text);
}

std::string DataRecord(const std::string& serial, const std::string& value) {
  std::string text = "S" + serial + "\n";
  for (int n = 0; n < 48; ++n) {
    text +=
        "#DTPT=" + std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)} +
        "\n*DTPT=" + value + "\n";
  }
  return Dos(text);
}

void SaveParameters(Korax& k) {
  Fill(k.ParameterTable, "new-value");
  SaveParameterSet(k);
}
void SaveTable(Korax& k) {
  Fill(k.DataTable, "new-value");
  SaveDataTable(k);
}

const SaveKind kKinds[] = {
    {"parameter file", "VELDAR.PRM", &SaveParameters, &ParameterRecord},
    {"data-table file", "VELDAR.DTL", &SaveTable, &DataRecord},
};

// Serial "1" is in the old file and is replaced after 'y'; serial "2" is appended.
struct Way {
  const char* name;
  const char* keys;
};
const Way kWays[] = {{"append", "\r2\r"}, {"replace", "\r1\ry"}};

std::string OldContent(const SaveKind& kind) {
  return kind.record("1", "old") + kind.record("7", "seven");
}
std::string NewContent(const SaveKind& kind, const Way& way) {
  if (way.name[0] == 'a') return OldContent(kind) + kind.record("2", "new-value");
  return kind.record("1", "new-value") + kind.record("7", "seven");
}

using RigSetup = std::function<void(testing::Rig&)>;

// The save run over the fakes in `dir`, in this process, after `setup` (faults of the file
// system). Returns row 24; `status` gets what the run ended with.
std::string RunSave(const SaveKind& kind, const Way& way, const fs::path& dir,
                    const RigSetup& setup = {}, int* status = nullptr) {
  testing::Rig rig;
  rig.k.disk.drive_directories[0] = dir.string();
  rig.k.screen.SetAttribute(0x1F);
  rig.keys.Type(way.keys);
  if (setup) setup(rig);
  const int ended = rig.Run([&](Korax& k) { kind.save(k); });
  if (status != nullptr) *status = ended;
  return RowTrimmed(rig.k.screen, 24);
}

// The save in a child process, after `setup` (limits, another user); row 24 comes back.
std::string RunSaveInChild(const SaveKind& kind, const Way& way, const fs::path& dir,
                           const std::function<void()>& setup) {
  return testing::RunInChild(setup, [&] { return RunSave(kind, way, dir); });
}

// Files in the directory apart from the record file and its backup.
std::set<std::string> Strays(const fs::path& dir, const SaveKind& kind) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name != kind.file && name != "VELDAR.bak") names.insert(name);
  }
  return names;
}

class ScratchDrive {
 public:
  ScratchDrive() {
    std::string pattern = (fs::temp_directory_path() / "korax-faults-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchDrive() {
    std::error_code error;
    fs::permissions(path_, fs::perms::owner_all, error);
    fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  fs::path path_;
};

TEST(SaveFaults, TheFaultFreeSaveGivesTheExpectedFile) {
  for (const SaveKind& kind : kKinds) {
    for (const Way& way : kWays) {
      ScratchDrive d;
      d.Write(kind.file, OldContent(kind));
      EXPECT_EQ(RunSave(kind, way, d.path()).substr(0, 19), "Last file saved to ");
      EXPECT_EQ(d.Read(kind.file), NewContent(kind, way)) << kind.name << " " << way.name;
    }
  }
}

// A directory the user may write but not read (mode 0333): the new file is renamed into place,
// then the directory cannot be opened to sync it. The record is saved and row 24 says so; the
// warning waits for the standard error at the end.
TEST(SaveFaults, ASaveIntoADirectoryThatCannotBeSyncedIsSavedAndSaysSo) {
  for (const SaveKind& kind : kKinds) {
    for (const Way& way : kWays) {
      ScratchDrive d;
      d.Write(kind.file, OldContent(kind));
      testing::Rig rig;
      rig.k.disk.drive_directories[0] = d.path().string();
      rig.keys.Type(way.keys);
      rig.files.fail_error = EACCES;
      rig.files.fail_when = [](testing::FileStep step, const std::string&) {
        return step == testing::FileStep::kSyncDirectory;
      };
      rig.Run([&](Korax& k) { kind.save(k); });
      const std::string row = RowTrimmed(rig.k.screen, 24);
      const std::string what = std::string(kind.name) + " " + way.name;
      EXPECT_EQ(row, "Last file saved to " + (d.path() / kind.file).string()) << what;
      EXPECT_EQ(d.Read(kind.file), NewContent(kind, way)) << what;
      EXPECT_EQ(Strays(d.path(), kind), std::set<std::string>{}) << what;
      EXPECT_EQ(rig.k.messages.save_warning, "korax: a record was saved, but the directory " +
                                                 d.path().string() +
                                                 " could not be synced: a crash of the system "
                                                 "may still lose it")
          << what;
    }
  }
}

// A disk that fills up: writes past the file size limit fail with EFBIG, as on a full disk. The
// second limit lets the new backup be written whole but not the new file: the old backup stays.
TEST(SaveFaults, AFullDiskLeavesTheOldFile) {
  for (const SaveKind& kind : kKinds) {
    for (const Way& way : kWays) {
      // Room for nothing; room for the backup copy but not the new file.
      for (const rlim_t limit : {rlim_t{0}, rlim_t{OldContent(kind).size() + 100}}) {
        ScratchDrive d;
        d.Write(kind.file, OldContent(kind));
        d.Write("VELDAR.bak", "an older backup\r\n");
        const std::string row = RunSaveInChild(kind, way, d.path(), [limit] {
          signal(SIGXFSZ, SIG_IGN);
          const rlimit r{limit, limit};
          setrlimit(RLIMIT_FSIZE, &r);
        });
        const std::string what =
            std::string(kind.name) + " " + way.name + " limit " + std::to_string(limit);
        EXPECT_EQ(row, "Cannot write the file!") << what;
        EXPECT_EQ(d.Read(kind.file), OldContent(kind)) << what;
        EXPECT_EQ(d.Read("VELDAR.bak"), "an older backup\r\n") << what;
        EXPECT_EQ(Strays(d.path(), kind), std::set<std::string>{}) << what;
      }
    }
  }
}

TEST(SaveFaults, ADirectoryThatTakesNoFilesLeavesTheOldFile) {
  for (const SaveKind& kind : kKinds) {
    for (const Way& way : kWays) {
      ScratchDrive d;
      d.Write(kind.file, OldContent(kind));
      fs::permissions(d.path() / kind.file, fs::perms::all);
      fs::permissions(d.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::others_read | fs::perms::others_exec |
                                    fs::perms::group_read | fs::perms::group_exec);
      const std::string row = RunSaveInChild(kind, way, d.path(), BecomeOrdinaryUser);
      EXPECT_EQ(row, "Cannot write the file!") << kind.name << " " << way.name;
      EXPECT_EQ(d.Read(kind.file), OldContent(kind)) << kind.name << " " << way.name;
      EXPECT_EQ(Strays(d.path(), kind), std::set<std::string>{});
    }
  }
}

// A file that cannot be read holds no record one can find, so the save would append; it must
// not replace the unreadable file by the new record alone.
TEST(SaveFaults, AnUnreadableFileIsNotOverwritten) {
  for (const SaveKind& kind : kKinds) {
    ScratchDrive d;
    d.Write(kind.file, OldContent(kind));
    fs::permissions(d.path(), fs::perms::all);
    fs::permissions(d.path() / kind.file, fs::perms::none);
    const std::string row = RunSaveInChild(kind, kWays[0], d.path(), BecomeOrdinaryUser);
    EXPECT_EQ(row, "Cannot write the file!") << kind.name;
    fs::permissions(d.path() / kind.file, fs::perms::owner_read);
    EXPECT_EQ(d.Read(kind.file), OldContent(kind)) << kind.name;
    EXPECT_EQ(Strays(d.path(), kind), std::set<std::string>{});
  }
}

// Killed with SIGKILL at a random moment of the save: the file is byte for byte the old one
// or the new one. The old file has many records so the copy takes long enough to be hit.
TEST(SaveFaults, KilledAnywhereTheFileIsOldOrNew) {
  std::mt19937 random(20261220);
  for (const SaveKind& kind : kKinds) {
    std::string many;
    for (int i = 0; i < 1500; ++i) many += kind.record("x" + std::to_string(i), "v");
    for (const Way& way : kWays) {
      const std::string old_content = OldContent(kind) + many;
      const std::string new_content =
          way.name[0] == 'a' ? old_content + kind.record("2", "new-value")
                             : kind.record("1", "new-value") + kind.record("7", "seven") + many;
      // How long a whole save takes here, to spread the kills over it.
      std::int64_t whole_ns = 0;
      {
        ScratchDrive d;
        d.Write(kind.file, old_content);
        const auto start = std::chrono::steady_clock::now();
        RunSaveInChild(kind, way, d.path(), [] {});
        whole_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now() - start)
                       .count();
        ASSERT_EQ(d.Read(kind.file), new_content) << kind.name << " " << way.name;
      }
      int old_seen = 0, new_seen = 0;
      for (int run = 0; run < 25; ++run) {
        ScratchDrive d;
        d.Write(kind.file, old_content);
        const pid_t pid = fork();
        if (pid == 0) {
          RunSave(kind, way, d.path());
          _exit(0);
        }
        const std::int64_t delay =
            std::uniform_int_distribution<std::int64_t>(0, whole_ns * 3 / 2)(random);
        const timespec ts{static_cast<time_t>(delay / 1'000'000'000),
                          static_cast<long>(delay % 1'000'000'000)};
        nanosleep(&ts, nullptr);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        const std::string on_disk = d.Read(kind.file);
        const bool is_old = on_disk == old_content;
        const bool is_new = on_disk == new_content;
        old_seen += is_old;
        new_seen += is_new;
        EXPECT_TRUE(is_old || is_new)
            << kind.name << " " << way.name << " run " << run << ": " << on_disk.size() << " bytes";
        // A backup, when there is one, is the old file whole.
        if (fs::exists(d.path() / "VELDAR.bak")) {
          const std::string bak = d.Read("VELDAR.bak");
          EXPECT_TRUE(bak.empty() || bak == old_content) << "backup of " << bak.size() << " bytes";
        }
      }
      RecordProperty(std::string(kind.name) + " " + way.name,
                     std::to_string(old_seen) + " old, " + std::to_string(new_seen) + " new");
    }
  }
}

// ---- Two sessions on one file ----

// Another session's save while this one waits for the lock: its new file, holding one more
// record, renamed over the old one.
void AnotherSessionSaves(const fs::path& file, const std::string& content) {
  const fs::path temp = file.string() + ".other";
  std::ofstream(temp, std::ios::binary) << content;
  fs::rename(temp, file);
}

TEST(SaveFaults, ASaveWaitsForAnotherSessionsSaveAndBothRecordsAreKept) {
  for (const SaveKind& kind : kKinds) {
    for (const Way& way : kWays) {
      ScratchDrive d;
      d.Write(kind.file, OldContent(kind));
      const std::string other = kind.record("9", "other");
      int busy = 0;
      const std::string row = RunSave(kind, way, d.path(), [&](testing::Rig& rig) {
        rig.files.busy_locks = 3;
        rig.files.while_busy = [&] {
          if (++busy == 1) AnotherSessionSaves(d.path() / kind.file, OldContent(kind) + other);
        };
      });
      const std::string what = std::string(kind.name) + " " + way.name;
      EXPECT_EQ(busy, 3) << what;
      EXPECT_EQ(row.substr(0, 19), "Last file saved to ") << what;
      const std::string expected =
          way.name[0] == 'a' ? OldContent(kind) + other + kind.record("2", "new-value")
                             : kind.record("1", "new-value") + kind.record("7", "seven") + other;
      EXPECT_EQ(d.Read(kind.file), expected) << what;
      EXPECT_EQ(Strays(d.path(), kind), std::set<std::string>{}) << what;
    }
  }
}

// Row 24 says what the save waits for, and how to stop it.
TEST(SaveFaults, CtrlBreakEndsTheWaitForALockThatIsNeverLetGo) {
  for (const SaveKind& kind : kKinds) {
    ScratchDrive d;
    d.Write(kind.file, OldContent(kind));
    int status = 0;
    const std::string row = RunSave(
        kind, kWays[0], d.path(),
        [](testing::Rig& rig) {
          rig.files.busy_locks = 1 << 30;
          rig.keys.At(5 * testing::kNsPerSecond).Break();
        },
        &status);
    EXPECT_EQ(status, 130) << kind.name;
    EXPECT_EQ(row, "Waiting for the file: another program has it locked. Ctrl-Break stops.")
        << kind.name;
    EXPECT_EQ(d.Read(kind.file), OldContent(kind)) << kind.name;
    EXPECT_EQ(Strays(d.path(), kind), std::set<std::string>{}) << kind.name;
  }
}

// ---- What a record is ----

// Values are stored as the drive gives them, so a value may hold a capital S: only a line that
// begins with S is a header.
TEST(SaveFaults, AValueWithACapitalSIsNeverTakenForAHeader) {
  using Records = std::vector<std::pair<const char*, const char*>>;
  const struct {
    const char* what;
    Records before;
    const char* keys;
    Records after;
  } cases[] = {
      {"replace a record whose values are S",
       {{"1", "S"}, {"2", "XS1"}},
       "\r1\ry",
       {{"1", "new-value"}, {"2", "XS1"}}},
      {"replace behind a record holding XS1",
       {{"2", "XS1"}, {"1", "old"}},
       "\r1\ry",
       {{"2", "XS1"}, {"1", "new-value"}}},
      {"append where a value is XS3", {{"7", "XS3"}}, "\r3\r", {{"7", "XS3"}, {"3", "new-value"}}},
  };
  for (const SaveKind& kind : kKinds) {
    for (const auto& c : cases) {
      auto content = [&](const Records& records) {
        std::string text;
        for (const auto& [serial, value] : records) text += kind.record(serial, value);
        return text;
      };
      ScratchDrive d;
      d.Write(kind.file, content(c.before));
      const std::string row = RunSave(kind, Way{c.what, c.keys}, d.path());
      EXPECT_EQ(row.substr(0, 19), "Last file saved to ") << kind.name << ": " << c.what;
      EXPECT_EQ(d.Read(kind.file), content(c.after)) << kind.name << ": " << c.what;
    }
  }
}

// A record appended behind a Ctrl-Z in the middle of a file would be seen by no reader: it goes
// in front of the Ctrl-Z, and what stands behind it stays.
TEST(SaveFaults, ARecordSavedIntoAFileWithAMidFileCtrlZIsFoundByTheNextLookup) {
  for (const SaveKind& kind : kKinds) {
    ScratchDrive d;
    const std::string hidden = "\x1a" + kind.record("2", "hidden");
    d.Write(kind.file, kind.record("1", "old") + hidden);
    const std::string row = RunSave(kind, kWays[0], d.path());
    EXPECT_EQ(row.substr(0, 19), "Last file saved to ") << kind.name;
    const std::string saved = kind.record("2", "new-value");
    EXPECT_EQ(d.Read(kind.file), kind.record("1", "old") + saved + hidden) << kind.name;

    testing::Rig rig;
    DosTextReader in(rig.k.disk, (d.path() / kind.file).string());
    SerialKey key;
    key.text[1] = '2';
    ASSERT_TRUE(FindSerialRecord(in, key)) << kind.name;
    std::string first_line;
    for (int c = in.Get(); c != kLf && c != kEndOfFile; c = in.Get()) first_line += char(c);
    EXPECT_EQ(first_line + "\r\n", saved.substr(4, first_line.size() + 2)) << kind.name;
  }
}

// ---- Whose file it is ----

TEST(SaveFaults, AFileTheUserMayNotWriteStaysAsItIs) {
  for (const char* protect : {"VELDAR.PRM", "VELDAR.DTL", "VELDAR.bak"}) {
    for (const SaveKind& kind : kKinds) {
      for (const Way& way : kWays) {
        const bool backup = protect == std::string("VELDAR.bak");
        if (!backup && protect != std::string(kind.file)) continue;
        if (backup && way.name[0] == 'a') continue;  // an append makes no backup
        ScratchDrive d;
        d.Write(kind.file, OldContent(kind));
        d.Write("VELDAR.bak", "an older backup\r\n");
        fs::permissions(d.path(), fs::perms::all);
        const fs::path file = d.path() / protect;
        fs::permissions(file,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        // The user's own file: as root, the child becomes nobody and the file is nobody's.
        if (geteuid() == 0) {
          ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
        }
        const std::string row = RunSaveInChild(kind, way, d.path(), BecomeOrdinaryUser);
        const std::string what = std::string(protect) + " " + kind.name + " " + way.name;
        EXPECT_EQ(row, "Cannot write the file!") << what;
        EXPECT_EQ(d.Read(kind.file), OldContent(kind)) << what;
        EXPECT_EQ(d.Read("VELDAR.bak"), "an older backup\r\n") << what;
        EXPECT_EQ(fs::status(file).permissions(),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read)
            << what;
        EXPECT_EQ(Strays(d.path(), kind), std::set<std::string>{}) << what;
      }
    }
  }
}

TEST(SaveFaults, ASaveGoesThroughASymbolicLinkIntoItsTarget) {
  for (const SaveKind& kind : kKinds) {
    for (const Way& way : kWays) {
      ScratchDrive d;
      fs::create_directory(d.path() / "sets");
      const fs::path target = d.path() / "sets" / "LINE2.SET";
      std::ofstream(target, std::ios::binary) << OldContent(kind);
      fs::create_symlink("sets/LINE2.SET", d.path() / kind.file);
      const std::string row = RunSave(kind, way, d.path());
      const std::string what = std::string(kind.name) + " " + way.name;
      EXPECT_EQ(row.substr(0, 19), "Last file saved to ") << what;
      EXPECT_TRUE(fs::is_symlink(d.path() / kind.file)) << what;
      EXPECT_EQ(fs::read_symlink(d.path() / kind.file), "sets/LINE2.SET") << what;
      EXPECT_EQ(d.Read("sets/LINE2.SET"), NewContent(kind, way)) << what;
      if (way.name[0] == 'r') {
        EXPECT_EQ(d.Read("VELDAR.bak"), OldContent(kind)) << what;  // beside the name typed
      }
      std::set<std::string> in_sets;
      for (const auto& entry : fs::directory_iterator(d.path() / "sets")) {
        in_sets.insert(entry.path().filename().string());
      }
      EXPECT_EQ(in_sets, std::set<std::string>{"LINE2.SET"}) << what;
      EXPECT_EQ(Strays(d.path(), kind), std::set<std::string>{"sets"}) << what;
    }
  }
}

// A save writes a new file under the name: another hard link to the old one keeps the old
// content, as it does with most editors.
TEST(SaveFaults, AHardLinkedFileIsSplitByTheSave) {
  for (const SaveKind& kind : kKinds) {
    for (const Way& way : kWays) {
      ScratchDrive d;
      d.Write(kind.file, OldContent(kind));
      fs::create_hard_link(d.path() / kind.file, d.path() / "OTHER.NAM");
      RunSave(kind, way, d.path());
      EXPECT_EQ(d.Read(kind.file), NewContent(kind, way)) << kind.name << " " << way.name;
      EXPECT_EQ(d.Read("OTHER.NAM"), OldContent(kind)) << kind.name << " " << way.name;
    }
  }
}

TEST(SaveFaults, TheFilesOwnerGroupAndModeAreKept) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
  constexpr fs::perms kMode = fs::perms::owner_read | fs::perms::owner_write |
                              fs::perms::group_read | fs::perms::group_write;
  for (const SaveKind& kind : kKinds) {
    for (const Way& way : kWays) {
      ScratchDrive d;
      d.Write(kind.file, OldContent(kind));
      ASSERT_EQ(chown((d.path() / kind.file).c_str(), kNobody, kNobody), 0);
      fs::permissions(d.path() / kind.file, kMode);
      RunSave(kind, way, d.path());
      ASSERT_EQ(d.Read(kind.file), NewContent(kind, way));
      for (const std::string& name : {std::string(kind.file), std::string("VELDAR.bak")}) {
        if (name == "VELDAR.bak" && way.name[0] == 'a') continue;
        struct stat st {};
        ASSERT_EQ(stat((d.path() / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_uid, kNobody) << name << " " << way.name;
        EXPECT_EQ(st.st_gid, kNobody) << name << " " << way.name;
        EXPECT_EQ(st.st_mode & 07777, 0660u) << name << " " << way.name;
      }
    }
  }
}

// ---- Files that are not regular files ----

// A dialog that reads a record file, with the keys that name the file and a serial number, and
// the place of its messages.
struct Dialog {
  const char* name;
  void (*run)(Korax&);
  const char* keys;  // "%" stands for the file's name
  int row;           // where its message stands
  int column;
};

void LookThenLeave(Korax& k) { RunDiskMode(k); }

const Dialog kReadingDialogs[] = {
    {"look", &LookThenLeave, "<a:%\r1\r", 24, 1},
    {"compare", &CompareWithFile, "a:%\r1\r", 24, 1},
    {"record transfer", &CopyFileToDrive, "a:%\r1\r", 13, 30},
};

std::string Keys(const char* keys, const std::string& name) {
  std::string out;
  for (const char* p = keys; *p != '\0'; ++p) out += *p == '%' ? name : std::string(1, *p);
  return out;
}

// A FIFO (a blocking open would hang the test), a device (a link to /dev/zero, an endless
// stream; and a device node of its own where the test may make one) and a directory: the save
// refuses, the reading dialogs cannot open them, and each stays what it was.
TEST(SaveFaults, FilesThatAreNotRegularAreRefusedAndLeftAsTheyAre) {
  const struct {
    const char* what;
    bool (*make)(const fs::path&);
    fs::file_type type;  // of the entry itself
  } cases[] = {
      {"FIFO", [](const fs::path& p) { return mkfifo(p.c_str(), 0666) == 0; }, fs::file_type::fifo},
      {"link to /dev/zero",
       [](const fs::path& p) {
         fs::create_symlink("/dev/zero", p);
         return true;
       },
       fs::file_type::symlink},
      {"device node",
       [](const fs::path& p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0; },
       fs::file_type::character},
      {"directory", [](const fs::path& p) { return fs::create_directory(p); },
       fs::file_type::directory},
  };
  for (const auto& c : cases) {
    for (const SaveKind& kind : kKinds) {
      ScratchDrive d;
      const std::string name = std::string("ZERO") + (kind.file + 6);  // ZERO.PRM, ZERO.DTL
      const fs::path node = d.path() / name;
      if (!c.make(node)) {
        std::cout << "skipped: cannot make a " << c.what << " here\n";
        continue;
      }
      const std::string row =
          RunSave(kind, Way{"append", Keys("a:%\r2\r", name).c_str()}, d.path());
      EXPECT_EQ(row, "Cannot write the file!") << c.what << " " << kind.name;
      EXPECT_EQ(fs::symlink_status(node).type(), c.type) << c.what << " " << kind.name;
      if (kind.save != &SaveParameters) continue;
      for (const Dialog& dialog : kReadingDialogs) {
        testing::Rig rig;
        rig.k.disk.drive_directories[0] = d.path().string();
        rig.keys.Type(Keys(dialog.keys, name));
        rig.Run(dialog.run);
        EXPECT_EQ(Row(rig.k.screen, dialog.row, dialog.column, 21), "Cannot open the file!")
            << c.what << " " << dialog.name;
      }
      EXPECT_EQ(fs::symlink_status(node).type(), c.type) << c.what;
      std::set<std::string> names;
      for (const auto& entry : fs::directory_iterator(d.path())) {
        names.insert(entry.path().filename().string());
      }
      EXPECT_EQ(names, std::set<std::string>{name}) << c.what;
    }
  }
}

// A regular file of zeros that takes seconds to read (1 GiB, sparse) is read with Ctrl-Break
// honoured: no file holds the program.
TEST(SaveFaults, AHugeFileGivesWayToCtrlBreak) {
  ScratchDrive d;
  constexpr std::uintmax_t kSize = std::uintmax_t{1} << 30;
  std::ofstream(d.path() / "BIG.PRM").close();
  fs::resize_file(d.path() / "BIG.PRM", kSize);
  const Dialog dialogs[] = {
      {"save", &SaveParameters, "a:big.prm\r1\r", 24, 1},
      kReadingDialogs[0],
      kReadingDialogs[1],
      kReadingDialogs[2],
  };
  for (const Dialog& dialog : dialogs) {
    testing::Rig rig;
    rig.k.disk.drive_directories[0] = d.path().string();
    rig.keys.Type(Keys(dialog.keys, "big.prm"));
    int reads = 0;
    rig.files.fail_when = [&](testing::FileStep step, const std::string&) {
      if (step == testing::FileStep::kRead && ++reads == 3) rig.keys.Break();
      return false;
    };
    EXPECT_EQ(rig.Run(dialog.run), 130) << dialog.name;
    EXPECT_EQ(reads, 3) << dialog.name;
  }
  EXPECT_EQ(fs::file_size(d.path() / "BIG.PRM"), kSize);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(d.path())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::set<std::string>{"BIG.PRM"});
}

// ---- Temporary files ----

// Names that temporary files could have had, planted as files and as links to a file of the
// user's: the save takes names of its own and leaves every planted one as it was.
TEST(SaveFaults, PlantedTemporaryNamesAndLinksAreLeftAlone) {
  for (const SaveKind& kind : kKinds) {
    for (const Way& way : kWays) {
      ScratchDrive d;
      d.Write(kind.file, OldContent(kind));
      d.Write("PRECIOUS", "mine\r\n");
      std::set<std::string> planted{"PRECIOUS"};
      for (const std::string& of : {std::string(kind.file), std::string("VELDAR.bak")}) {
        for (int i = 0; i < 150; ++i) {
          const std::string name = "." + of + ".korax-" + std::to_string(i);
          if (i % 2 == 0) {
            d.Write(name, "planted");
          } else {
            fs::create_symlink(d.path() / "PRECIOUS", d.path() / name);
          }
          planted.insert(name);
        }
      }
      const std::string row = RunSave(kind, way, d.path());
      const std::string what = std::string(kind.name) + " " + way.name;
      EXPECT_EQ(row.substr(0, 19), "Last file saved to ") << what;
      EXPECT_EQ(d.Read(kind.file), NewContent(kind, way)) << what;
      EXPECT_EQ(d.Read("PRECIOUS"), "mine\r\n") << what;
      EXPECT_EQ(d.Read("." + std::string(kind.file) + ".korax-0"), "planted") << what;
      EXPECT_EQ(Strays(d.path(), kind), planted) << what;
    }
  }
}

}  // namespace
}  // namespace korax
