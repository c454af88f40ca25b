// The commands' command line: which command, its arguments, its options wherever they stand,
// and the mistakes told as usage errors.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/command_line.hpp"

namespace korax {
namespace {

Options Parse(const std::vector<const char*>& args,
              const std::map<std::string, std::string>& env = {}) {
  return ParseOptions(args, [&env](const char* name) -> const char* {
    const auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

TEST(CommandOptions, TheCommandItsArgumentsAndOptionsAnywhere) {
  struct Case {
    std::vector<const char*> args;
    std::string name;
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases = {
      {{"backup", "set.prm", "12345"}, "backup", {"set.prm", "12345"}},
      {{"--com1", "/dev/ttyUSB0", "backup", "set", "1", "--replace"}, "backup", {"set", "1"}},
      {{"backup", "--bps=9600", "set", "--json", "1"}, "backup", {"set", "1"}},
      {{"diff", "a", "1", "b", "2"}, "diff", {"a", "1", "b", "2"}},
      {{"table", "diff", "a.dtl", "1"}, "table", {"diff", "a.dtl", "1"}},
      {{"status", "--timeout", "0.5"}, "status", {}},
      {{"send", "job.txt"}, "send", {"job.txt"}},
      {{"records", "--", "-odd.prm"}, "records", {"-odd.prm"}},
      {{"fleet", "check", "/etc/korax/fleet.toml"}, "fleet", {"check", "/etc/korax/fleet.toml"}},
      {{"monitor", "#tpos", "--every", "100", "--for", "2.5", "--csv", "p.csv"},
       "monitor",
       {"#tpos"}},
      {{"monitor", "--list"}, "monitor", {}},  // --list is short for --listen here
      {{"ask", "#07", "--json", "#tpos"}, "ask", {"#07", "#tpos"}},
      {{"restore", "a", "1", "--dry"}, "restore", {"a", "1"}},
      // A value that is a command's name is still the option's value.
      {{"--log", "status", "records", "x"}, "records", {"x"}},
  };
  for (const Case& c : cases) {
    const Options o = Parse(c.args);
    ASSERT_EQ(o.action, OptionAction::kCommand) << c.args[0] << " " << o.error;
    EXPECT_EQ(o.command.name, c.name);
    EXPECT_EQ(o.command.args, c.arguments) << c.args[0];
  }
  const Options o = Parse({"monitor", "#tpos", "--every", "100", "--for", "2.5", "--csv", "p.csv",
                           "--com2", "/dev/ttyUSB1", "--bps", "4800", "--timeout", "10"},
                          {{"KORAX_COM1", "/dev/ttyS4"}});
  EXPECT_EQ(o.command.every_ms, 100);
  EXPECT_EQ(o.command.for_seconds, 2.5);
  EXPECT_EQ(o.command.csv, "p.csv");
  EXPECT_EQ(o.command.bps, 4800);
  EXPECT_EQ(o.command.answer_limit_seconds, 10);
  EXPECT_EQ(o.command.port_index, 1) << "only --com2 given: the drive is on COM2";
  EXPECT_EQ(o.devices[1], "/dev/ttyUSB1");
  const Options both = Parse({"status", "--com1", "/dev/a", "--com2", "/dev/b"});
  EXPECT_EQ(both.command.port_index, 0);
  EXPECT_EQ(Parse({"status"}).command.bps, 1200);
  EXPECT_EQ(Parse({"status"}).command.answer_limit_seconds, 3);
  EXPECT_EQ(Parse({"backup", "a", "1"}).command.lock_wait_seconds, 5);
  EXPECT_EQ(Parse({"table", "backup", "a", "1", "--lock-wait=0.5"}).command.lock_wait_seconds, 0.5);
  EXPECT_EQ(Parse({"backup", "a", "1", "--lock-wait", "0"}).command.lock_wait_seconds, 0);
  EXPECT_EQ(Parse({"backup", "--help"}).action, OptionAction::kHelp);
  // The drive of a line of several, by its axis name.
  EXPECT_EQ(Parse({"backup", "set", "1", "--axis", "X2"}).command.axis, "X2");
  EXPECT_EQ(Parse({"--axis=*", "send", "job.txt"}).command.axis, "*");
  EXPECT_EQ(Parse({"status"}).command.axis, "");
  EXPECT_EQ(Parse({"status", "--axis", "AXIS-NUMBER"}).command.axis, "AXIS-NUMBER");  // 11
  // A fleet run and its limits.
  const Options run = Parse({"fleet", "backup", "fleet.toml", "--json", "--drive-timeout", "20",
                             "--timeout", "1.5", "--lock-wait", "2"});
  EXPECT_EQ(run.command.args, (std::vector<std::string>{"backup", "fleet.toml"}));
  EXPECT_TRUE(run.command.json);
  EXPECT_EQ(run.command.drive_timeout_seconds, 20);
  EXPECT_EQ(run.command.answer_limit_seconds, 1.5);
  EXPECT_EQ(run.command.lock_wait_seconds, 2);
  EXPECT_EQ(Parse({"fleet", "diff", "fleet.toml"}).command.drive_timeout_seconds, 60);
  EXPECT_EQ(Parse({"fleet", "status", "f.toml", "--json"}).action, OptionAction::kCommand);
  // Without a command the program's own options stand as they were.
  EXPECT_EQ(Parse({"--list"}).action, OptionAction::kListPorts);
}

TEST(CommandOptions, MistakesAreUsageErrors) {
  struct Case {
    std::vector<const char*> args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"backup", "set"}, "usage: korax backup FILE SERIAL [--replace]"},
      {{"backup", "a", "b", "c"},
       "unexpected argument 'c' (usage: korax backup FILE SERIAL [--replace])"},
      {{"diff", "a", "1", "b"}, "usage: korax diff FILE SERIAL [FILE2 SERIAL2]"},
      {{"table", "copy", "a", "1"}, "unknown table command 'copy' (backup, restore or diff)"},
      {{"table", "backup", "a"},
       "usage: korax table backup|restore|diff FILE SERIAL [FILE2 SERIAL2]"},
      {{"table", "backup", "a", "1", "b", "2"},
       "usage: korax table backup|restore|diff FILE SERIAL [FILE2 SERIAL2]"},
      {{"status", "x"}, "unexpected argument 'x' (usage: korax status)"},
      {{"restore", "a", "1", "--replace"}, "--replace is only for backup and table backup"},
      {{"diff", "a", "1", "--dry-run"}, "--dry-run is only for restore and table restore"},
      {{"ask"}, "usage: korax ask COMMAND..."},
      {{"ask", "#07", "--every", "5"}, "--every, --for, --listen and --csv are only for monitor"},
      {{"ask", "#07", "--dry-run"}, "--dry-run is only for restore and table restore"},
      {{"diff", "a", "1", "--lock-wait", "1"},
       "--lock-wait is only for backup, table backup and fleet backup"},
      {{"backup", "a", "1", "--lock-wait", "-1"}, "--lock-wait wants seconds, 0 to 3600, not '-1'"},
      {{"status", "--every", "5"}, "--every, --for, --listen and --csv are only for monitor"},
      {{"monitor", "#tpos"},
       "usage: korax monitor COMMAND... --every MS | korax monitor [COMMAND] --listen"},
      {{"monitor", "--every", "100"},
       "usage: korax monitor COMMAND... --every MS | korax monitor [COMMAND] --listen"},
      {{"monitor", "x", "--every", "1", "--listen"},
       "usage: korax monitor COMMAND... --every MS | korax monitor [COMMAND] --listen"},
      {{"monitor", "x", "--every", "5", "--json", "--csv", "p.csv"},
       "--csv is for CSV rows; the JSON lines of --json go to the standard output"},
      {{"monitor", "MON", "x", "--listen"},
       "--listen sends one command at most, to start a stream"},
      {{"status", "--bps", "2400"}, "unknown bit rate '2400' (1200, 4800 or 9600)"},
      {{"status", "--bps", "9600x"}, "unknown bit rate '9600x' (1200, 4800 or 9600)"},
      {{"status", "--timeout", "0"},
       "--timeout wants seconds, more than 0 and at most 3600, not '0'"},
      {{"status", "--timeout", "nan"},
       "--timeout wants seconds, more than 0 and at most 3600, not 'nan'"},
      {{"monitor", "x", "--every", "-1"}, "--every wants milliseconds, 1 to 86400000, not '-1'"},
      {{"monitor", "x", "--listen", "--for", "soon"},
       "--for wants seconds, more than 0, not 'soon'"},
      {{"status", "--list-ports"}, "unknown option '--list-ports'"},
      {{"status", "--sim-fault", "slow"}, "--sim-values and --sim-fault need --simulate"},
      {{"status", "--bogus"}, "unknown option '--bogus'"},
      {{"status", "--axis", "1:2"},
       "--axis wants a drive's axis name, 1 to 11 characters without blanks or a colon, not "
       "'1:2'"},
      {{"status", "--axis", "a b"},
       "--axis wants a drive's axis name, 1 to 11 characters without blanks or a colon, not "
       "'a b'"},
      {{"status", "--axis", "AXIS-NUMBER2"},
       "--axis wants a drive's axis name, 1 to 11 characters without blanks or a colon, not "
       "'AXIS-NUMBER2'"},
      {{"status", "--axis="}, "--axis needs a value"},
      {{"records", "set.prm", "--axis", "2"},
       "--axis names a drive on the line; records asks no drive"},
      {{"diff", "a", "1", "b", "2", "--axis", "2"},
       "--axis names a drive on the line; a diff of two records asks no drive"},
      {{"fleet", "copy", "fleet.toml"},
       "unknown fleet command 'copy' (check, backup, diff or status)"},
      {{"fleet", "check"}, "usage: korax fleet check|backup|diff|status FILE"},
      {{"fleet", "check", "a", "b"}, "usage: korax fleet check|backup|diff|status FILE"},
      {{"fleet", "backup", "a", "b", "c", "d", "e", "f"},
       "unexpected argument 'f' (usage: korax fleet check|backup|diff|status FILE)"},
      {{"fleet", "check", "a", "--json"}, "--json is not for fleet check"},
      {{"fleet", "check", "a", "--replace"}, "--replace is only for backup and table backup"},
      {{"fleet", "backup", "a", "--replace"}, "--replace is only for backup and table backup"},
      {{"fleet", "diff", "a", "--lock-wait", "1"},
       "--lock-wait is only for backup, table backup and fleet backup"},
      {{"fleet", "check", "a", "--drive-timeout", "5"},
       "--drive-timeout is only for fleet backup, diff and status"},
      {{"status", "--drive-timeout", "5"},
       "--drive-timeout is only for fleet backup, diff and status"},
      {{"fleet", "backup", "a", "--drive-timeout", "0"},
       "--drive-timeout wants seconds, more than 0 and at most 86400, not '0'"},
      {{"fleet", "status", "a", "--drive-timeout", "1e6"},
       "--drive-timeout wants seconds, more than 0 and at most 86400, not '1e6'"},
      {{"fleet", "check", "a", "--axis", "2"},
       "fleet check takes each drive's line from the inventory: --com1, --com2, --bps, --axis, "
       "--log and --simulate are not for it"},
      {{"fleet", "backup", "a", "--bps", "9600"},
       "fleet backup takes each drive's line from the inventory: --com1, --com2, --bps, "
       "--axis, --log and --simulate are not for it"},
      {{"fleet", "diff", "a", "--com1", "/dev/ttyUSB0"},
       "fleet diff takes each drive's line from the inventory: --com1, --com2, --bps, --axis, "
       "--log and --simulate are not for it"},
      {{"fleet", "status", "a", "--simulate"},
       "fleet status takes each drive's line from the inventory: --com1, --com2, --bps, "
       "--axis, --log and --simulate are not for it"},
      // The job a run starts for one drive comes only as the run writes it.
      {{"fleet", "drive", "backup", "/r", "press3", "1001", "table"},
       "fleet drive is the job a fleet run starts for one of its drives"},
      {{"fleet", "drive", "copy", "/r", "press3", "1001", "table", "--com1", "/dev/x"},
       "fleet drive is the job a fleet run starts for one of its drives"},
      {{"fleet", "drive", "backup", "/r", "press3", "1001", "yes", "--com1", "/dev/x"},
       "fleet drive is the job a fleet run starts for one of its drives"},
      {{"fleet", "drive", "backup", "/r", "press3", "1001", "--com1", "/dev/x"},
       "fleet drive is the job a fleet run starts for one of its drives"},
      {{"fleet", "drive", "diff", "/r", "press3", "1001", "table", "--com1", "/dev/x", "--json"},
       "fleet drive is the job a fleet run starts for one of its drives"},
  };
  for (const Case& c : cases) {
    const Options o = Parse(c.args);
    EXPECT_EQ(o.action, OptionAction::kError) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(o.error, c.error) << c.args[0];
  }
  // One ask takes the 64 parameters at once, and a good many more, but not without end.
  std::vector<std::string> many(101, "#07");
  std::vector<const char*> args{"ask"};
  for (const std::string& command : many) args.push_back(command.c_str());
  EXPECT_EQ(Parse(args).error, "unexpected argument '#07' (usage: korax ask COMMAND...)");
  args.pop_back();
  EXPECT_EQ(Parse(args).action, OptionAction::kCommand);
  // The commands' options are no options of the program itself.
  EXPECT_EQ(Parse({"--json"}).error, "unknown option '--json'");
}

TEST(CommandOptions, HelpNamesTheCommandsInEightyColumns) {
  const std::string all = HelpText();
  const std::size_t from = all.find("Commands");
  ASSERT_NE(from, std::string::npos);
  const std::string help = all.substr(from, all.find("Environment:") - from);
  for (const char* word : {"backup FILE SERIAL",
                           "restore",
                           "diff",
                           "table",
                           "status",
                           "send",
                           "records",
                           "monitor",
                           "ask COMMAND...",
                           "fleet check FILE",
                           "fleet backup|diff|status FILE",
                           "--bps",
                           "--timeout",
                           "--replace",
                           "--dry-run",
                           "--lock-wait",
                           "--drive-timeout",
                           "--json",
                           "--every",
                           "--listen",
                           "--for",
                           "--csv"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos;
       start = end + 1) {
    EXPECT_LE(end - start, 80U) << help.substr(start, end - start);
  }
}

}  // namespace
}  // namespace korax
