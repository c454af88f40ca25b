// Record files at disk speed: finding the last of 100,000 parameter records (64 MB) and
// replacing it, against floor programs that do the same with 1 MB blocks, side by side in one
// run. korax's side is its own record code (FindSerialRecord, ReplaceRecord) called directly
// over the real file system (real reads, writes, syncs and renames); keyboard, clock and waiter
// are the test fakes, which answer the break check at every refill without a system call.
// Each operation runs in a child process of its own, so its peak memory is its own.
#include <fcntl.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/save_dialog.hpp"
#include "host/file_system.hpp"
#include "params/parameter_file.hpp"
#include "records/serial_record.hpp"
#include "support/fake_platform.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 100'000;
constexpr std::size_t kBlockBytes = 1 << 20;  // the floors read and write 1 MB at a time
// Goals: find within 2 x the floor, replace within 1.3 x, at most 10 MB of peak memory.
constexpr double kFindGoal = 2.0;
constexpr double kReplaceGoal = 1.3;
constexpr double kMemoryGoalMb = 10.0;

double NowS() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::string Value(int record, int n) { return std::to_string((record * 31 + n * 7) % 10000); }

// The parameter lines a replace writes: what both sides put in place of the old body.
std::string NewBody() {
  std::string body;
  for (int n = 0; n < 64; ++n) {
    body += "#" + korax::testing::Two(n) + "=" + std::to_string(90000 + n) + "\r\n";
  }
  return body;
}

void WriteRecordFile(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  std::string record;
  for (int r = 0; r < kRecords; ++r) {
    record = "S" + std::to_string(r) + "\r\n";
    for (int n = 0; n < 64; ++n)
      record += "#" + korax::testing::Two(n) + "=" + Value(r, n) + "\r\n";
    out << record;
  }
}

// Runs `job` in a child; its seconds (as the child measured them, -1 for a failure) and its
// peak resident memory in MB.
struct Run {
  double seconds = -1;
  double peak_mb = -1;
};
Run InChild(const std::function<bool()>& job) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    const double start = NowS();
    const bool ok = job();
    const double seconds = ok ? NowS() - start : -1;
    [[maybe_unused]] const ssize_t n = write(pipe_fds[1], &seconds, sizeof seconds);
    _exit(ok ? 0 : 1);
  }
  close(pipe_fds[1]);
  Run run;
  double seconds = -1;
  if (read(pipe_fds[0], &seconds, sizeof seconds) == sizeof seconds) run.seconds = seconds;
  close(pipe_fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) run.seconds = -1;
  return run;
}

// korax's own state over the real file system, the rest fakes.
struct KoraxOnDisk {
  korax::testing::VirtualTime time;
  korax::sim::SimulatedDrive drive;
  korax::testing::FakeSerialPort port{time, drive};
  korax::testing::FakeClock clock{time};
  korax::testing::FakeKeyboard keyboard{time};
  korax::testing::FakeDisplay display;
  korax::testing::FakePrinter printer;
  korax::testing::FakeWaiter waiter{time, port, keyboard};
  korax::PosixFileSystem files;
  korax::Korax k{korax::Platform{port, clock, keyboard, display, printer, waiter, files}};
};

korax::SerialKey LastKey() {
  korax::SerialKey key;
  const std::string last = std::to_string(kRecords - 1);
  std::copy(last.begin(), last.end(), key.text.begin() + 1);
  return key;
}

bool KoraxFind(const std::string& path) {
  KoraxOnDisk on_disk;
  korax::DosTextReader in(on_disk.k.disk, path);
  return in.IsOpen() && korax::FindSerialRecord(in, LastKey());
}

bool KoraxReplace(const fs::path& dir) {
  KoraxOnDisk on_disk;
  on_disk.k.disk.drive_directories[0] = dir.string();
  for (std::size_t n = 0; n < korax::kParameterCount; ++n) {
    const std::string value = std::to_string(90000 + n) + "\r";
    std::copy(value.begin(), value.end(), on_disk.k.ParameterTable[n].begin());
  }
  return korax::ReplaceRecord(on_disk.k, "A:SET.PRM", LastKey(), on_disk.k.ParameterTable) ==
         korax::ReplaceOutcome::kReplaced;
}

// The header line searched for, with the line end in front of it.
std::string Needle() { return "\nS" + std::to_string(kRecords - 1) + "\r\n"; }

// Reads the file in 1 MB blocks and searches them with memmem; a block keeps the needle's length
// less one of the block before it, so a match across two blocks is found.
bool FloorFind(const std::string& path) {
  const std::string needle = Needle();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<char> block(kBlockBytes + needle.size());
  std::size_t kept = 0;
  bool found = false;
  for (;;) {
    const ssize_t n = read(fd, block.data() + kept, kBlockBytes);
    if (n <= 0) break;
    const std::size_t have = kept + static_cast<std::size_t>(n);
    if (memmem(block.data(), have, needle.data(), needle.size()) != nullptr) {
      found = true;
      break;
    }
    kept = std::min(have, needle.size() - 1);
    std::memmove(block.data(), block.data() + have - kept, kept);
  }
  close(fd);
  return found;
}

bool WriteAllTo(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

// What korax's replace does, in 1 MB blocks: the backup as a copy of the file, then the file
// with the last record's body in place of the old one, each written to a new file beside its
// name, synced and renamed over it, and the directory synced. The record is the file's last, so
// the new file is everything up to its header line, the new body, and nothing behind.
bool FloorReplace(const fs::path& dir) {
  const std::string path = (dir / "SET.PRM").string();
  const std::string needle = Needle();
  const std::string body = NewBody();
  std::vector<char> block(kBlockBytes);
  const auto copy = [&](const std::string& to, bool replacing) {
    const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const std::string temp = to + ".floor";
    const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = in >= 0 && out >= 0;
    std::string carry;  // the end of the last block, not yet written: a match may start in it
    bool done = false;
    while (ok && !done) {
      const ssize_t got = read(in, block.data(), block.size());
      if (got < 0) ok = false;
      if (got <= 0) break;
      const std::size_t n = static_cast<std::size_t>(got);
      if (!replacing) {
        ok = WriteAllTo(out, block.data(), n);
        continue;
      }
      // A match across the two blocks, then one inside this block.
      std::string boundary = carry;
      boundary.append(block.data(), std::min(n, needle.size() - 1));
      const char* hit = static_cast<const char*>(
          memmem(boundary.data(), boundary.size(), needle.data(), needle.size()));
      if (hit != nullptr) {
        ok = WriteAllTo(out, boundary.data(),
                        static_cast<std::size_t>(hit - boundary.data()) + needle.size());
      } else {
        hit = static_cast<const char*>(memmem(block.data(), n, needle.data(), needle.size()));
        ok = WriteAllTo(out, carry.data(), carry.size());
        if (hit != nullptr) {
          ok = ok && WriteAllTo(out, block.data(),
                                static_cast<std::size_t>(hit - block.data()) + needle.size());
        }
      }
      if (hit != nullptr) {
        ok = ok && WriteAllTo(out, body.data(), body.size());
        done = true;
        carry.clear();
        continue;
      }
      const std::size_t keep = std::min(n, needle.size() - 1);
      ok = ok && WriteAllTo(out, block.data(), n - keep);
      carry.assign(block.data() + n - keep, keep);
    }
    ok = ok && WriteAllTo(out, carry.data(), carry.size());
    ok = ok && fsync(out) == 0;
    if (in >= 0) close(in);
    if (out >= 0 && close(out) != 0) ok = false;
    return ok && rename(temp.c_str(), to.c_str()) == 0;
  };
  const bool ok = copy((dir / "SET.bak").string(), false) && copy(path, true);
  const int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = d >= 0 && fsync(d) == 0;
  if (d >= 0) close(d);
  return ok && synced;
}

bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream in_a(a, std::ios::binary), in_b(b, std::ios::binary);
  std::vector<char> block_a(kBlockBytes), block_b(kBlockBytes);
  for (;;) {
    in_a.read(block_a.data(), static_cast<std::streamsize>(block_a.size()));
    in_b.read(block_b.data(), static_cast<std::streamsize>(block_b.size()));
    if (in_a.gcount() != in_b.gcount() ||
        !std::equal(block_a.begin(), block_a.begin() + in_a.gcount(), block_b.begin())) {
      return false;
    }
    if (in_a.gcount() == 0) return true;
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

struct Series {
  std::vector<double> korax_s, floor_s, ratio, korax_mb, floor_mb;
  void Add(const Run& korax, const Run& floor) {
    korax_s.push_back(korax.seconds);
    floor_s.push_back(floor.seconds);
    ratio.push_back(korax.seconds / floor.seconds);
    korax_mb.push_back(korax.peak_mb);
    floor_mb.push_back(floor.peak_mb);
  }
  bool Print(const char* what, double goal) const {
    const auto [lo, hi] = std::minmax_element(ratio.begin(), ratio.end());
    const double median = Median(ratio);
    const double mb = *std::max_element(korax_mb.begin(), korax_mb.end());
    std::printf(
        "%-8s korax %8.1f ms, floor %8.1f ms (medians); korax / floor median %.2f, %.2f-%.2f"
        "   (goal <= %.1f) %s\n",
        what, Median(korax_s) * 1e3, Median(floor_s) * 1e3, median, *lo, *hi, goal,
        median <= goal ? "ok" : "OVER");
    std::printf("%-8s peak memory korax %.1f MB (floor %.1f MB)   (goal <= %.0f MB) %s\n", what, mb,
                *std::max_element(floor_mb.begin(), floor_mb.end()), kMemoryGoalMb,
                mb <= kMemoryGoalMb ? "ok" : "OVER");
    return median <= goal && mb <= kMemoryGoalMb;
  }
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = 7;
  if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0 && std::atoi(argv[2]) > 0) {
    rounds = std::atoi(argv[2]);
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: records_measure [--rounds N]\n");
    return 2;
  }
  const korax::testing::ScratchDir scratch("korax-records");
  const fs::path dir = scratch.path();
  const std::string path = (dir / "SET.PRM").string();
  WriteRecordFile(path);
  // One replace first, so both sides replace the same file with the same body from then on.
  if (InChild([&] { return FloorReplace(dir); }).seconds < 0) {
    std::fprintf(stderr, "the floor's replace failed\n");
    return 1;
  }
  // What both must leave, kept on disk: the measuring process stays small, since each child
  // starts with its memory.
  const std::string expected = (dir / "EXPECTED").string();
  fs::copy_file(path, expected);
  std::printf(
      "%d records, %.1f MB; %d rounds, korax and the floor in turn (each first in every "
      "other round)\n",
      kRecords, static_cast<double>(fs::file_size(path)) / 1e6, rounds);
  std::printf("round   find korax / floor ms   ratio   replace korax / floor ms   ratio\n");
  Series find, replace;
  for (int r = 0; r < rounds; ++r) {
    const auto pair = [&](const std::function<bool()>& korax, const std::function<bool()>& floor,
                          Run& k, Run& f) {
      if (r % 2 == 0) {
        k = InChild(korax);
        f = InChild(floor);
      } else {
        f = InChild(floor);
        k = InChild(korax);
      }
    };
    Run kf, ff, kr, fr;
    pair([&] { return KoraxFind(path); }, [&] { return FloorFind(path); }, kf, ff);
    pair([&] { return KoraxReplace(dir); }, [&] { return FloorReplace(dir); }, kr, fr);
    if (kf.seconds < 0 || ff.seconds < 0 || kr.seconds < 0 || fr.seconds < 0) {
      std::fprintf(stderr, "round %d: a find or a replace failed\n", r + 1);
      return 1;
    }
    if (!SameBytes(path, expected)) {
      std::fprintf(stderr, "korax's replace and the floor's wrote different files\n");
      return 1;
    }
    find.Add(kf, ff);
    replace.Add(kr, fr);
    std::printf("%5d   %8.1f / %8.1f   %5.2f   %11.1f / %8.1f   %5.2f\n", r + 1, kf.seconds * 1e3,
                ff.seconds * 1e3, kf.seconds / ff.seconds, kr.seconds * 1e3, fr.seconds * 1e3,
                kr.seconds / fr.seconds);
  }
  const bool find_ok = find.Print("find", kFindGoal);
  const bool replace_ok = replace.Print("replace", kReplaceGoal);
  return find_ok && replace_ok ? 0 : 1;
}
