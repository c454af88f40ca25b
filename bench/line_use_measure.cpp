// Line figures of the tools against telk-sim on a real pseudo-terminal at 9600 bps: the time to
// read all 64 parameters against the time their bytes need on the wire, and the line use of a
// 4 KB file transfer (bytes x 10 bits / rate against the time the drive took them in).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pty_session.hpp"
#include "sim/drive_values.hpp"
#include "support/scratch_dir.hpp"

namespace {

using korax::bench::Launch;
using korax::bench::NowMs;
using korax::bench::PtySession;

const char* const kKorax = KORAX_BINARY_DIR "/korax";
const char* const kTelkSim = KORAX_BINARY_DIR "/telk-sim";
constexpr double kBps = 9600;

// telk-sim in the background; its first stdout line is the device to open.
struct Drive {
  pid_t pid = -1;
  std::string device;
  bool Start(const std::string& log) {
    int out[2];
    if (pipe(out) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      execl(kTelkSim, kTelkSim, "--bps", "9600", "--log", log.c_str(), nullptr);
      _exit(127);
    }
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') device.push_back(c);
    close(out[0]);
    return !device.empty();
  }
  ~Drive() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// How long a screen may take to come.
constexpr double kScreenLimitMs = 30000;

// Times of the lines the drive received, from its log ("<seconds> < <line>").
std::vector<std::pair<double, std::string>> ReceivedLines(const std::string& log) {
  std::vector<std::pair<double, std::string>> lines;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    double t = 0;
    std::string mark;
    if (fields >> t >> mark && mark == "<") {
      std::string rest;
      std::getline(fields, rest);
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      lines.emplace_back(t, rest);
    }
  }
  return lines;
}

}  // namespace

int main() {
  const korax::testing::ScratchDir scratch("korax-line-use");
  const std::filesystem::path& dir = scratch.path();
  const std::string log = (dir / "drive.log").string();
  int status = 0;
  {
    Drive drive;
    PtySession korax;
    Launch launch;
    launch.directory = dir.string();
    if (!drive.Start(log)) {
      std::fprintf(stderr, "cannot start telk-sim\n");
      return 1;
    }
    launch.args = {kKorax, "--com1", drive.device};
    if (!korax.Start(launch)) {
      std::fprintf(stderr, "cannot start korax\n");
      return 1;
    }
    korax.WaitFor("\x1b", kScreenLimitMs);
    korax.Keys("\r");
    korax.WaitFor("Please input:", kScreenLimitMs);
    korax.Keys("\r");
    korax.WaitFor("baud rate", kScreenLimitMs);
    korax.Keys("2");
    if (!korax.WaitFor("Answer  : ", kScreenLimitMs)) return 1;

    // All 64 parameters: from the "1" at the menu to the first page.
    korax.output.clear();
    korax.Keys("\x1b[18~");
    korax.WaitFor("working with telk", kScreenLimitMs);
    korax.output.clear();
    const double read_start = NowMs();
    korax.Keys("1");
    if (!korax.WaitFor("KORAX mode", kScreenLimitMs)) return 1;
    const double read_ms = NowMs() - read_start;
    double wire_bytes = 0;
    const auto values = korax::sim::DriveValues::Defaults();
    for (const auto& value : values.parameters) wire_bytes += 4 + value.size() + 1;
    const double wire_ms = wire_bytes * 10 / kBps * 1000;
    std::printf(
        "read 64 parameters at 9600 bps     %8.1f ms, wire %8.1f ms, ratio %.3f"
        "   (goal <= 1.03)\n",
        read_ms, wire_ms, read_ms / wire_ms);
    if (read_ms / wire_ms > 1.03) status = 1;
    korax.output.clear();
    korax.Keys("\x1bOP");  // leave the editor
    korax.WaitFor("Command : ", kScreenLimitMs);

    // A 4 KB file of parameter writes, which the drive takes without answering.
    std::string file;
    for (int i = 0; file.size() < 4096; ++i) {
      char line[32];
      std::snprintf(line, sizeof line, "#%02d=%d\r\n", i % 64, 10000 + i);
      file += line;
    }
    std::ofstream(dir / "load.txt", std::ios::binary) << file;
    int file_lines = 0;
    for (char c : file) file_lines += c == '\n';
    korax.output.clear();
    korax.Keys("\x1b[17~");
    korax.WaitFor("Input filename:", kScreenLimitMs);
    korax.Keys("load.txt\r");
    // The drive has the whole file once its last line is in the log.
    const double start = NowMs();
    std::vector<std::pair<double, std::string>> lines;
    while (NowMs() - start < 30000) {
      lines = ReceivedLines(log);
      int mine = 0;
      for (const auto& [t, text] : lines) mine += text.rfind("#", 0) == 0 && text.find('=') == 3;
      if (mine >= file_lines) break;
      usleep(20000);
    }
    // From the end of the first file line to the end of the last: every byte in between.
    std::size_t first = 0;
    while (first < lines.size() && lines[first].second.rfind("#00=10000", 0) != 0) ++first;
    if (first >= lines.size() || lines.size() - first < static_cast<std::size_t>(file_lines)) {
      std::fprintf(stderr, "the drive did not get the whole file\n");
      return 1;
    }
    const std::size_t last = first + static_cast<std::size_t>(file_lines) - 1;
    double between = 0;
    for (std::size_t i = first + 1; i <= last; ++i) between += lines[i].second.size() + 1;
    const double took_ms = (lines[last].first - lines[first].first) * 1000;
    const double use = (between * 10 / kBps * 1000) / took_ms;
    std::printf("file transfer of %zu bytes at 9600 bps: line use %.3f   (goal >= 0.98)\n",
                file.size(), use);
    if (use < 0.98) status = 1;
  }
  return status;
}
