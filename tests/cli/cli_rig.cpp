// The fleet commands over the fakes.
#include "cli/cli_rig.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "sim/drive_values.hpp"

namespace korax::testing {

namespace {

// Gives the command tests a file-backed append stream, a scratch working directory and ready-made
// record texts. CliRig enters its own directory, Run parses the arguments and hands the options,
// fake platform and FakeCommandIo to RunCommand, and a test then inspects the exit status, the
// caught output and the files left behind. Files a command appends to come from
// FakeCommandIo::OpenAppend, which notes whether the file was empty before opening it.
class AppendedStream : public AppendedFile {
 public:
  AppendedStream(const std::string& path, bool was_empty)
      : out_(path, std::ios::binary | std::ios::app), was_empty_(was_empty) {}
  bool Append(std::string_view text, std::string* error) override {
    // The flush pushes the bytes out now, so a failed write shows in the stream state tested next
    // and not at close.
    out_.write(text.data(), static_cast<std::streamsize>(text.size())).flush();
    if (out_) return true;
    *error = "write error";
    return false;
  }
  bool WasEmpty() const override { return was_empty_; }
  bool ok() const { return static_cast<bool>(out_); }

 private:
  std::ofstream out_;
  bool was_empty_;
};

}  // namespace

std::unique_ptr<AppendedFile> FakeCommandIo::OpenAppend(const std::string& path,
                                                        std::string* error) {
  std::error_code size_error;
  // Has to be worked out before the stream opens, because append mode creates a missing file.
  // Missing and zero-length both count as empty; a failed size query returns the largest value and
  // so counts as not empty.
  const bool was_empty =
      !std::filesystem::exists(path) || std::filesystem::file_size(path, size_error) == 0;
  auto file = std::make_unique<AppendedStream>(path, was_empty);
  if (!file->ok()) {
    *error = "cannot be opened";
    return nullptr;
  }
  return file;
}

CliRig::CliRig(LinePeer* peer) : rig(peer), old_cwd_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir.path());
}

// The body runs before the members are destroyed, so the process has left the scratch directory
// before `dir` goes.
CliRig::~CliRig() { std::filesystem::current_path(old_cwd_); }

int CliRig::Run(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  const Options options = ParseOptions(argv, [](const char*) { return nullptr; });
  EXPECT_EQ(options.action, OptionAction::kCommand) << options.error;
  if (options.action != OptionAction::kCommand) return -1;
  return RunCommand(options, CommandPlatform{rig.port, rig.clock, rig.waiter, rig.files}, io);
}

std::string CliRig::Read(const std::string& name) const {
  std::ifstream in(dir.path() / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string CliRig::OutWithDir() const {
  std::string text = io.out;
  const std::string path = dir.path().string();
  for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at)) {
    text.replace(at, path.size(), "DIR");
  }
  return text;
}

void ExpectGolden(const std::string& name, const std::string& text) {
  const std::filesystem::path path =
      std::filesystem::path(KORAX_SOURCE_DIR) / "tests" / "cli" / "golden" / name;
  const char* update = std::getenv("KORAX_UPDATE_GOLDEN");
  if (update != nullptr && std::string_view(update) == "1") {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  // A missing golden file reads as an empty string and fails against any real output.
  EXPECT_EQ(text, std::string(std::istreambuf_iterator<char>(in), {})) << path;
}

std::string DefaultParameterRecord(const std::string& serial) {
  const sim::DriveValues values = sim::DriveValues::Defaults();
  std::string record = "S" + serial + "\r\n";
  for (std::size_t n = 0; n < values.parameters.size(); ++n) {
    record += "#" + Two(static_cast<int>(n)) + "=" + values.parameters[n] + "\r\n";
  }
  return record;
}

std::string DefaultTableRecord(const std::string& serial) {
  const sim::DriveValues values = sim::DriveValues::Defaults();
  std::string record = "S" + serial + "\r\n";
  for (std::size_t n = 0; n < values.table.size(); ++n) {
    // Two lines an entry: entry 47 gives "#DTPT=47" and then "*DTPT=235000".
    record += "#DTPT=" + Two(static_cast<int>(n)) + "\r\n*DTPT=" + values.table[n] + "\r\n";
  }
  return record;
}

}  // namespace korax::testing
