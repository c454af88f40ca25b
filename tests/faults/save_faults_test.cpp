// Saves that fail part-way: the disk full, a directory that takes no files, a file that cannot
// be read, the process killed at any moment. The file on disk is always the old one or the
// complete new one, and row 24 says when the save did not happen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "datatable/data_table_file.hpp"
#include "params/parameter_file.hpp"
#include "params/parameter_tool.hpp"
#include "records/record_save.hpp"
#include "records/test_files.hpp"
#include "support/fake_platform.hpp"

namespace korax {
namespace {

namespace fs = std::filesystem;
using testing::Dos;
using testing::RowTrimmed;

constexpr uid_t kNobody = 65534;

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

// The save run over the fakes in `dir`, in this process. Returns row 24.
std::string RunSave(const SaveKind& kind, const Way& way, const fs::path& dir) {
  testing::Rig rig;
  rig.k.drive_directories[0] = dir.string();
  rig.k.screen.SetAttribute(0x1F);
  rig.keys.Type(way.keys);
  rig.Run([&](Korax& k) { kind.save(k); });
  return RowTrimmed(rig.k.screen, 24);
}

// The save in a child process, after `setup` (limits, another user); row 24 comes back
// through a pipe.
std::string RunSaveInChild(const SaveKind& kind, const Way& way, const fs::path& dir,
                           const std::function<void()>& setup) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    setup();
    const std::string row = RunSave(kind, way, dir);
    (void)!write(pipe_fds[1], row.data(), row.size());
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string row;
  char buffer[256];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) row.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save crashed";
  return row;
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

// A disk that fills up: writes past the file size limit fail with EFBIG, as on a full disk.
TEST(SaveFaults, AFullDiskLeavesTheOldFile) {
  for (const SaveKind& kind : kKinds) {
    for (const Way& way : kWays) {
      // Room for nothing; room for the backup copy but not the new file.
      for (const rlim_t limit : {rlim_t{0}, rlim_t{OldContent(kind).size() + 100}}) {
        ScratchDrive d;
        d.Write(kind.file, OldContent(kind));
        const std::string row = RunSaveInChild(kind, way, d.path(), [limit] {
          signal(SIGXFSZ, SIG_IGN);
          const rlimit r{limit, limit};
          setrlimit(RLIMIT_FSIZE, &r);
        });
        const std::string what =
            std::string(kind.name) + " " + way.name + " limit " + std::to_string(limit);
        EXPECT_EQ(row, "Cannot write the file!") << what;
        EXPECT_EQ(d.Read(kind.file), OldContent(kind)) << what;
        EXPECT_EQ(Strays(d.path(), kind), std::set<std::string>{}) << what;
      }
    }
  }
}

// Permission bits do not hold for root, so as root the child becomes an ordinary user first.
void BecomeOrdinaryUser() {
  if (geteuid() != 0) return;
  if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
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

}  // namespace
}  // namespace korax
