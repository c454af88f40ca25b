// korax run as a command, and the drive it talks to.
#include "e2e/command_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace korax::e2e {

namespace fs = std::filesystem;

Command::Command(const fs::path& dir, std::vector<std::string> args, const std::string& tag)
    : Command(dir, std::move(args), CommandSetup{tag, -1, {}, {}}) {}

Command::Command(const fs::path& dir, std::vector<std::string> args, const CommandSetup& setup)
    : out_(dir / (setup.tag + ".out")), err_(dir / (setup.tag + ".err")) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : setup.env) replaced |= entry.rfind(name + "=", 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : setup.env) env.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string korax = BinaryPath("korax");
  std::vector<char*> argv{const_cast<char*>(korax.c_str())};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Opened here, so the child only duplicates them (another user writes them too).
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = setup.out_fd >= 0
                      ? setup.out_fd
                      : open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_ = fork();
  if (pid_ == 0) {
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0) {
      _exit(126);
    }
    if (setup.before_exec) setup.before_exec();
    execve(korax.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  EXPECT_GT(pid_, 0);
  close(in);
  if (out != setup.out_fd) close(out);
  close(err);
}

Command::~Command() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

Ran Command::Wait(int limit_ms) {
  Ran r;
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  pid_t done = 0;
  while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (done == pid_) {
    pid_ = -1;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  r.out = ReadWholeFile(out_);
  r.err = ReadWholeFile(err_);
  return r;
}

Ran Korax(const fs::path& dir, const std::vector<std::string>& args) {
  return Command(dir, args).Wait();
}

std::unique_ptr<SimulatedDriveProcess> Drive(std::vector<std::string> args) {
  args.insert(args.begin(), {"--bps", "9600"});
  auto drive = SimulatedDriveProcess::Start(args);
  EXPECT_NE(drive, nullptr);
  return drive;
}

std::vector<std::string> On(const SimulatedDriveProcess& drive, std::vector<std::string> args) {
  args.insert(args.end(), {"--com1", drive.device(), "--bps", "9600"});
  return args;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

}  // namespace korax::e2e
