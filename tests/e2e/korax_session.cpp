// Shared steps of the tools' end-to-end tests.
#include "e2e/korax_session.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace korax::e2e {

ScratchDir::ScratchDir(const std::string& tag) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / ("korax-e2e-" + tag + "-XXXXXX")).string();
  path_ = ::mkdtemp(pattern.data());
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::unique_ptr<TerminalSession> StartAtTerminalScreen(const std::vector<std::string>& args,
                                                       const std::filesystem::path& dir,
                                                       const char* rate_key) {
  Launch launch;
  launch.args = args;
  launch.env = {{"KORAX_GRAPHICS", "symbols"}, {"KORAX_DRIVE_A", dir.string()}};
  launch.cwd = dir.string();
  auto s = TerminalSession::Start(BinaryPath("korax"), launch);
  if (s == nullptr) {
    ADD_FAILURE() << "korax did not start";
    return nullptr;
  }
  const bool up = s->WaitUntil([&] { return s->AnyText(); }) && (s->Send("\r"), true) &&
                  s->WaitForText("Please input:") && (s->Send("\r"), true) &&
                  s->WaitForText("Please input baud rate") && (s->Send(rate_key), true) &&
                  s->WaitForText("Answer  : ");
  if (!up) {
    ADD_FAILURE() << "no terminal screen:\n" << s->Dump();
    return nullptr;
  }
  return s;
}

}  // namespace korax::e2e
