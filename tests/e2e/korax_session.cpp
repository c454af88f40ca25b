// Shared steps of the tools' end-to-end tests.
#include "e2e/korax_session.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace korax::e2e {

// Shared steps that bring korax to a known state and play the drive for it. StartAtTerminalScreen
// launches the program, waits for the first text and leaves the prompts to PassStartUp. PtyDrive
// holds the master side of a pseudo-terminal: Open makes one and points the link at it, Serve
// collects bytes into lines and answers them, and Close hangs up. Nothing runs in the background,
// so a test has to keep calling Serve while it waits.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::unique_ptr<TerminalSession> StartAtTerminalScreen(
    const std::vector<std::string>& args, const std::filesystem::path& dir, const char* rate_key,
    const std::vector<std::pair<std::string, std::string>>& env) {
  Launch launch;
  launch.args = args;
  launch.env = {{"KORAX_GRAPHICS", "symbols"}, {"KORAX_DRIVE_A", dir.string()}};
  launch.env.insert(launch.env.end(), env.begin(), env.end());
  launch.cwd = dir.string();
  auto s = TerminalSession::Start(BinaryPath("korax"), launch);
  if (s == nullptr) {
    ADD_FAILURE() << "korax did not start";
    return nullptr;
  }
  if (!s->WaitUntil([&] { return s->AnyText(); }) || !PassStartUp(*s, rate_key)) {
    ADD_FAILURE() << "no terminal screen:\n" << s->Dump();
    return nullptr;
  }
  return s;
}

std::vector<pid_t> KoraxesIn(const std::filesystem::path& dir) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code e1, e2;
    const std::filesystem::path cwd = std::filesystem::read_symlink(entry.path() / "cwd", e1);
    const std::filesystem::path exe = std::filesystem::read_symlink(entry.path() / "exe", e2);
    if (!e1 && !e2 && cwd == dir && exe.filename() == "korax") found.push_back(std::stoi(name));
  }
  return found;
}

std::optional<pid_t> KoraxIn(const std::filesystem::path& dir) {
  const std::vector<pid_t> found = KoraxesIn(dir);
  if (found.empty()) return std::nullopt;
  return found.front();
}

bool PassStartUp(TerminalSession& s, const char* rate_key) {
  // The comma operator drops what Send returns so the && chain goes on; a prompt that never comes
  // ends the chain before the next key is sent.
  return (s.Send("\r"), true) && s.WaitForText("Please input:") && (s.Send("\r"), true) &&
         s.WaitForText("Please input baud rate") && (s.Send(rate_key), true) &&
         s.WaitForText("Answer  : ");
}

namespace {

// The cells a UTF-8 text takes: one for each character.
int Cells(const std::string& text) {
  int cells = 0;
  for (const char c : text) cells += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return cells;
}

}  // namespace

bool RunSteps(TerminalSession& s, std::span<const Step> steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    if (!step.keys.empty()) s.Send(step.keys);
    const ScreenText& until = step.until;
    const bool came = (step.shows.empty() || s.WaitForText(step.shows)) &&
                      (until.text.empty() || s.WaitUntil([&] {
                        return s.Text(until.column, until.row, Cells(until.text)) == until.text;
                      }));
    if (!came) {
      ADD_FAILURE() << "step " << i + 1 << " (keys '" << step.keys << "') did not come to '"
                    << step.shows << until.text << "'\n"
                    << s.Dump();
      return false;
    }
    const ScreenText& then = step.then;
    if (!then.text.empty()) {
      EXPECT_EQ(s.Text(then.column, then.row, Cells(then.text)), then.text)
          << "step " << i + 1 << "\n"
          << s.Dump();
    }
  }
  return true;
}

bool PtyDrive::Open() {
  Close();
  // O_NONBLOCK is what lets the read loop in Serve end when no bytes are waiting.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
  // korax must not inherit it, or closing it here would not end the line.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  termios tio{};
  const std::string slave = ptsname(master_);
  const int fd = open(slave.c_str(), O_RDWR | O_NOCTTY);  // raw until korax sets it
  if (fd >= 0) {
    // In a pty's default mode the line would echo the drive's answers back to the master and turn
    // CR into NL.
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    close(fd);
  }
  const std::filesystem::path temp = link_.string() + ".new";
  std::error_code error;
  // A leftover temporary link would make create_symlink fail. The rename then replaces the old
  // link atomically, so the name is never missing in between.
  std::filesystem::remove(temp, error);
  std::filesystem::create_symlink(slave, temp, error);
  if (error) return false;
  std::filesystem::rename(temp, link_, error);
  return !error;
}

void PtyDrive::Close() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  current_.clear();  // a line cut by the loss is no line
}

void PtyDrive::Serve() {
  if (master_ < 0) return;
  char buffer[256];
  for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) {
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] != '\r') {
        current_ += buffer[i];
        continue;
      }
      // Recorded before `quiet` is looked at, so Count sees unanswered lines too. "#07" has three
      // characters and gets "507" and CR; "#07=1" has five and gets nothing.
      lines_.push_back(current_);
      if (!quiet && current_.size() == 3 && current_[0] == '#')
        Send("5" + current_.substr(1) + "\r");
      current_.clear();
    }
  }
}

void PtyDrive::Send(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }

int PtyDrive::Count(const std::string& prefix) const {
  int n = 0;
  // rfind with position 0 matches at the start only: "#0" counts "#07" but not "5#0".
  for (const std::string& line : lines_) n += line.rfind(prefix, 0) == 0;
  return n;
}

}  // namespace korax::e2e
