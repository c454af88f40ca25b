// korax fleet backup, diff and status, the real program against many telk-sim drives at once:
// a drive on a line of its own, a bus of two axes, a drive that is off, one that is slow past
// --drive-timeout, one whose port an interactive korax holds, and drives changed between two
// runs. The record files byte for byte as korax backup writes them, the backups, the report,
// the JSON, the metrics file read by the text format's rules, and the git log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "e2e/command_process.hpp"
#include "fleet/metrics_text.hpp"

namespace korax::e2e {
namespace {

namespace fs = std::filesystem;

// A drive's table in the inventory.
std::string Entry(const std::string& name, const std::string& port, const std::string& serial,
                  const std::string& extra = "") {
  return "[[drive]]\nname = \"" + name + "\"\nport = \"" + port + "\"\nbps = 9600\nserial = \"" +
         serial + "\"\n" + extra;
}

// The report with the run's time as "T".
std::string Timeless(const std::string& report) {
  return std::regex_replace(report, std::regex(" in [0-9]+\\.[0-9] s"), " in T s");
}

std::string Git(const fs::path& records, const std::string& args) {
  const fs::path out = records.parent_path() / "git.out";
  const std::string command = "env -i PATH=/usr/bin:/bin GIT_CONFIG_GLOBAL=/dev/null git -C '" +
                              records.string() + "' " + args + " > '" + out.string() + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << ReadWholeFile(out);
  return ReadWholeFile(out);
}

// What the metrics file holds for one family, by drive.
std::map<std::string, double> Family(const MetricsParse& metrics, const std::string& name) {
  std::map<std::string, double> values;
  for (const MetricFamily& family : metrics.families) {
    if (family.name != name) continue;
    for (const MetricSample& sample : family.samples) {
      values[sample.labels.at(0).value] = sample.value;
    }
  }
  return values;
}

TEST(FleetRuns, ManyDrivesAtOnceTheirRecordsHistoryMetricsAndReport) {
  const ScratchDir dir("fleet-run");
  auto single = Drive({});
  auto bus = Drive({"--bus", "1,2"});
  auto off = Drive({"--fault", "silent"});
  auto slow = Drive({"--fault", "slow"});
  auto held = Drive({});
  ASSERT_TRUE(single && bus && off && slow && held);
  // An interactive korax has the last one's port.
  auto terminal = StartAtTerminalScreen({"--com1", held->device()}, dir.path(), "2");
  ASSERT_NE(terminal, nullptr);

  std::ofstream(dir.path() / "fleet.toml")
      << "records = \"records\"\nmetrics = \"korax.prom\"\ngit = true\n"
      << Entry("press1", single->device(), "1001")
      << Entry("bus-1", bus->device(), "2001", "axis = \"1\"\n")
      << Entry("bus-2", bus->device(), "2002", "axis = \"2\"\n")
      << Entry("off", off->device(), "3001") << Entry("slow", slow->device(), "3002")
      << Entry("held", held->device(), "3003", "table = false\n");
  const std::vector<std::string> limits = {"--timeout", "0.5", "--drive-timeout", "3"};
  auto fleet = [&](const std::string& job, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"fleet", job, "fleet.toml"};
    args.insert(args.end(), limits.begin(), limits.end());
    args.insert(args.end(), more.begin(), more.end());
    return Korax(dir.path(), args);
  };
  const fs::path records = dir.path() / "records";

  Ran r = fleet("backup");
  EXPECT_EQ(r.status, 7) << r.err;
  const std::string id = Git(records, "rev-parse --short HEAD");
  const std::string held_error = held->device() + ": in use by another program";
  EXPECT_EQ(Timeless(r.out),
            "press1  saved      first backup\n"
            "bus-1   saved      first backup\n"
            "bus-2   saved      first backup\n"
            "off     failed     the drive did not answer parameter #00 (resolution) within 0.5 s\n"
            "slow    failed     did not finish within 3 s (--drive-timeout)\n"
            "held    failed     " +
                held_error +
                "\n"
                "6 drives in T s: 3 saved, 3 failed; committed " +
                id.substr(0, id.size() - 1) + "\n");
  EXPECT_EQ(r.err, "");

  // Each record file as korax backup and table backup write it for the same drive: the two
  // lines at once, the bus's drives in turn.
  struct Reference {
    std::string name, serial;
    const SimulatedDriveProcess* drive;
    std::vector<std::string> axis;
  };
  const std::vector<std::vector<Reference>> lines = {
      {{"press1", "1001", single.get(), {}}},
      {{"bus-1", "2001", bus.get(), {"--axis", "1"}},
       {"bus-2", "2002", bus.get(), {"--axis", "2"}}},
  };
  for (std::size_t step = 0; step < 4; ++step) {
    std::vector<std::unique_ptr<Command>> running;
    for (const std::vector<Reference>& line : lines) {
      if (step / 2 >= line.size()) continue;
      const Reference& ref = line[step / 2];
      std::vector<std::string> job = {"backup", "ref-" + ref.name, ref.serial};
      if (step % 2 == 1) job.insert(job.begin(), "table");
      std::vector<std::string> args = On(*ref.drive, job);
      args.insert(args.end(), ref.axis.begin(), ref.axis.end());
      running.push_back(std::make_unique<Command>(dir.path(), args, ref.name));
    }
    for (const auto& command : running) {
      const Ran made = command->Wait();
      ASSERT_EQ(made.status, 0) << made.err;
    }
  }
  for (const char* name : {"press1", "bus-1", "bus-2"}) {
    for (const char* extension : {".prm", ".dtl"}) {
      EXPECT_EQ(ReadWholeFile(records / (name + std::string(extension))),
                ReadWholeFile(dir.path() / ("ref-" + std::string(name) + extension)))
          << name << extension;
    }
  }
  const std::string press1_before = ReadWholeFile(records / "press1.prm");
  const std::string bus2_before = ReadWholeFile(records / "bus-2.dtl");
  EXPECT_FALSE(fs::exists(records / "off.prm"));
  EXPECT_FALSE(fs::exists(records / "held.prm"));

  // Two drives changed by hand since.
  std::ofstream(dir.path() / "press1.txt") << "#07=2999\n";
  ASSERT_EQ(Korax(dir.path(), On(*single, {"send", "press1.txt"})).status, 0);
  std::ofstream(dir.path() / "bus-2.txt") << "#DTPT=05\n*DTPT=77\n";
  ASSERT_EQ(Korax(dir.path(), On(*bus, {"send", "bus-2.txt", "--axis", "2"})).status, 0);

  r = fleet("diff");
  EXPECT_EQ(r.status, 7) << r.err;
  const std::vector<std::string> diff = Lines(r.out);
  ASSERT_EQ(diff.size(), 7U) << r.out;
  EXPECT_EQ(diff[0], "press1  changed    #07");
  EXPECT_EQ(diff[1], "bus-1   unchanged");
  EXPECT_EQ(diff[2], "bus-2   changed    #DTPT=05");
  EXPECT_EQ(diff[3], "off     failed     no record S3001 in " + (records / "off.prm").string() +
                         " to compare with (fleet backup saves the first)");
  EXPECT_EQ(ReadWholeFile(records / "press1.prm"), press1_before) << "a diff saves nothing";

  r = fleet("backup", {"--json"});
  EXPECT_EQ(r.status, 7) << r.err;
  const nlohmann::json document = nlohmann::json::parse(r.out);
  const nlohmann::json& drives = document["drives"];
  ASSERT_EQ(drives.size(), 6U);
  EXPECT_EQ(drives[0]["name"], "press1");
  EXPECT_EQ(drives[0]["port"], single->device());
  EXPECT_EQ(drives[0]["axis"], nullptr);
  EXPECT_EQ(drives[0]["outcome"], "changed");
  EXPECT_EQ(drives[0]["changes"],
            nlohmann::json::parse("[{\"table\": false, \"number\": 7, \"name\": \"Max. speed\", "
                                  "\"before\": \"3000\", \"after\": \"2999\"}]"));
  EXPECT_EQ(drives[1]["outcome"], "unchanged");
  EXPECT_EQ(drives[2]["axis"], "2");
  EXPECT_EQ(drives[2]["changes"][0]["number"], 5);
  EXPECT_EQ(drives[2]["changes"][0]["after"], "77");
  EXPECT_EQ(drives[3]["status"], 4);
  EXPECT_EQ(drives[4]["error"], "did not finish within 3 s (--drive-timeout)");
  EXPECT_GE(drives[4]["seconds"].get<double>(), 3.0);
  EXPECT_LT(drives[4]["seconds"].get<double>(), 6.0);
  EXPECT_EQ(drives[5]["status"], 3);
  EXPECT_EQ(drives[5]["error"], held_error);
  const nlohmann::json& summary = document["summary"];
  EXPECT_EQ(summary["command"], "fleet backup");
  EXPECT_EQ(summary["changed"], 2);
  EXPECT_EQ(summary["unchanged"], 1);
  EXPECT_EQ(summary["failed"], 3);
  EXPECT_EQ(summary["status"], 7);
  EXPECT_EQ(summary["git"]["error"], nullptr);
  // Lines at the same time, a bus's drives in turn: the run takes about its slowest line.
  EXPECT_LT(summary["seconds"].get<double>(), 9.0);

  // The files before the changes are the backups, each file its own.
  EXPECT_EQ(ReadWholeFile(records / "press1.prm.bak"), press1_before);
  EXPECT_EQ(ReadWholeFile(records / "bus-2.dtl.bak"), bus2_before);
  EXPECT_FALSE(fs::exists(records / "press1.dtl.bak"));
  std::string press1_now = press1_before;
  press1_now.replace(press1_now.find("#07=3000"), 8, "#07=2999");
  EXPECT_EQ(ReadWholeFile(records / "press1.prm"), press1_now);

  EXPECT_EQ(Git(records, "log --format=%s%n%b"),
            "korax fleet backup: 2 drives changed\n"
            "press1: #07 Max. speed 3000 -> 2999\n"
            "bus-2: #DTPT=05 25000 -> 77\n\n"
            "korax fleet backup: 3 first backups\n"
            "press1: first backup\n"
            "bus-1: first backup\n"
            "bus-2: first backup\n\n");
  EXPECT_EQ(Git(records, "ls-files"),
            ".gitignore\nbus-1.dtl\nbus-1.prm\nbus-2.dtl\nbus-2.prm\npress1.dtl\npress1.prm\n");

  const MetricsParse metrics = ParseMetricsText(ReadWholeFile(dir.path() / "korax.prom"));
  ASSERT_EQ(metrics.error, "") << "line " << metrics.error_line;
  EXPECT_EQ(Family(metrics, "korax_drive_up"),
            (std::map<std::string, double>{
                {"press1", 1}, {"bus-1", 1}, {"bus-2", 1}, {"off", 0}, {"slow", 0}, {"held", 0}}));
  EXPECT_EQ(Family(metrics, "korax_drive_parameters_changed"),
            (std::map<std::string, double>{{"press1", 1}, {"bus-1", 0}, {"bus-2", 0}}));
  EXPECT_EQ(Family(metrics, "korax_drive_table_entries_changed"),
            (std::map<std::string, double>{{"press1", 0}, {"bus-1", 0}, {"bus-2", 1}}));
  EXPECT_EQ(Family(metrics, "korax_drive_last_success_timestamp_seconds").size(), 3U);

  terminal->Send(kF1);
  EXPECT_EQ(terminal->WaitForExit(), 0);
}

TEST(FleetRuns, TheStatusOfEveryDriveAndItsBitsInAMetricsFileOfItsOwn) {
  const ScratchDir dir("fleet-status");
  auto single = Drive({});
  auto bus = Drive({"--bus", "1,2"});
  ASSERT_TRUE(single && bus);
  std::ofstream(dir.path() / "fleet.toml")
      << "records = \"records\"\nmetrics = \"korax.prom\"\n"
      << Entry("press1", single->device(), "1001")
      << Entry("bus-1", bus->device(), "2001", "axis = \"1\"\n")
      << Entry("bus-2", bus->device(), "2002", "axis = \"2\"\n");
  const Ran r = Korax(dir.path(), {"fleet", "status", "fleet.toml"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3U * 16 + 1) << r.out;
  EXPECT_EQ(lines[16], "bus-1   read");
  EXPECT_EQ(lines[17], "  INST  0000000000010011");
  EXPECT_EQ(lines[47], "  MODE  POSITION");
  EXPECT_EQ(Timeless(lines[48]), "3 drives in T s: 3 read");
  EXPECT_FALSE(fs::exists(dir.path() / "korax.prom"));
  EXPECT_FALSE(fs::exists(dir.path() / "records")) << "a status run saves nothing";
  const MetricsParse bits = ParseMetricsText(ReadWholeFile(dir.path() / "korax-status.prom"));
  ASSERT_EQ(bits.error, "") << "line " << bits.error_line;
  ASSERT_EQ(bits.families.size(), 1U);
  EXPECT_EQ(bits.families[0].name, "korax_drive_status_bit");
  EXPECT_EQ(bits.families[0].samples.size(), 3U * 9 * 16);  // three drives, nine bit registers
}

TEST(FleetRuns, ProgressOnATerminalNamesTheSlowestAndIsWipedAtTheEnd) {
  const ScratchDir dir("fleet-progress");
  auto drive = SimulatedDriveProcess::Start();  // 1200 bps: a backup takes seconds
  ASSERT_NE(drive, nullptr);
  std::ofstream(dir.path() / "fleet.toml")
      << "records = \"records\"\n[[drive]]\nname = \"press1\"\nport = \"" << drive->device()
      << "\"\nserial = \"1001\"\ntable = false\n";
  Launch launch;
  launch.args = {"fleet", "backup", "fleet.toml"};
  launch.cwd = dir.path().string();
  auto session = TerminalSession::Start(BinaryPath("korax"), launch);
  ASSERT_NE(session, nullptr);
  EXPECT_TRUE(session->WaitForText("fleet backup: 0 of 1 drive done, press1 running for 1 s"))
      << session->Dump();
  EXPECT_EQ(session->WaitForExit(), 1);
  session->Pump();
  EXPECT_EQ(session->Dump().find("fleet backup:"), std::string::npos) << session->Dump();
  EXPECT_EQ(session->Row(1).rfind("press1  saved      first backup  ", 0), 0U) << session->Dump();
}

}  // namespace
}  // namespace korax::e2e
