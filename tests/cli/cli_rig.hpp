// A fleet command run over the fakes: the command line parsed as korax parses it, the
// simulated drive (or a scripted one) on the line in virtual time, the standard streams
// caught, and the test's own directory as the current one.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "cli/command_session.hpp"
#include "host/spawned_programs.hpp"
#include "platform/command_io.hpp"
#include "support/fake_drive_jobs.hpp"
#include "support/fake_platform.hpp"
#include "support/scratch_dir.hpp"

namespace korax::testing {

// The wall clock of the fakes starts at 2026-12-20 01:00:00 UTC.
inline constexpr std::int64_t kWallStartNs = 1'797'728'400LL * kNsPerSecond;

class FakeCommandIo : public CommandIo {
 public:
  explicit FakeCommandIo(VirtualTime& time) : jobs(time), time_(time) {}
  void Out(std::string_view text) override { out += text; }
  void Err(std::string_view text) override { err += text; }
  bool ErrIsTerminal() override { return terminal; }
  std::int64_t MonotonicNs() override { return time_.now_ns(); }
  std::int64_t WallNs() override { return wall_at ? *wall_at : kWallStartNs + time_.now_ns(); }
  void SleepUntil(std::int64_t ns) override { time_.AdvanceTo(ns); }
  std::unique_ptr<AppendedFile> OpenAppend(const std::string& path, std::string* error) override;
  // The real git, in the test's directory.
  ProgramRunner& Programs() override { return programs; }
  DriveJobs& Jobs() override { return jobs; }
  std::string HostName() override { return "service-pc"; }

  std::string out, err;
  bool terminal = false;
  // The wall clock standing still at this time, when set.
  std::optional<std::int64_t> wall_at;
  SpawnedPrograms programs;
  FakeDriveJobs jobs;

 private:
  VirtualTime& time_;
};

class CliRig {
 public:
  explicit CliRig(LinePeer* peer = nullptr);
  ~CliRig();
  CliRig(const CliRig&) = delete;
  CliRig& operator=(const CliRig&) = delete;

  // Runs `korax ARGS...`; the exit status.
  int Run(const std::vector<std::string>& args);

  std::string Read(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const { dir.Write(name, bytes); }
  // What went out on the line, as text.
  std::string Sent() const { return rig.port.SentText(); }
  // The output with the test directory's path as DIR, for golden files.
  std::string OutWithDir() const;

  ScratchDir dir{"korax-cli"};
  Rig rig;
  FakeCommandIo io{rig.time};

 private:
  std::filesystem::path old_cwd_;
};

// Compares `text` with tests/cli/golden/NAME; KORAX_UPDATE_GOLDEN=1 writes it there instead,
// for a change that is meant (read the difference before committing it).
void ExpectGolden(const std::string& name, const std::string& text);

// The record a save writes for `serial` from the built-in drive values, as it stands on disk.
std::string DefaultParameterRecord(const std::string& serial);
std::string DefaultTableRecord(const std::string& serial);

}  // namespace korax::testing
