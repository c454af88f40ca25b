// The one option table and the one parser over it. <getopt.h> is the C library's and needs no
// service of the operating system: it walks the array it is given, and with opterr at 0 it
// writes nothing. The leading '-' of the option string keeps it from reading POSIXLY_CORRECT
// and from reordering the array: arguments that are not options come back in place, as option
// 1.
#include "app/option_table.hpp"

#include <getopt.h>

#include <array>
#include <charconv>
#include <vector>

#include "app/command_line.hpp"
#include "sim/drive_bus.hpp"
#include "text/outside_text.hpp"

namespace korax {

namespace {

// A number in the whole of `text`, within [low, high].
template <typename Number>
bool NumberIn(std::string_view text, Number low, Number high, Number& value) {
  Number parsed{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (!(parsed >= low && parsed <= high)) return false;  // also NaN
  value = parsed;
  return true;
}

// The interactive program asks for the rate at every start, as the PC did, and BH, BM and BL
// switch it while it runs; a rate given as the serial terminals take it is answered with that,
// not taken, so the prompt stays the one place the rate is chosen.
constexpr std::string_view kRateAtThePrompt =
    "the bit rate is chosen at the bit-rate prompt; --bps is for the commands";

std::string Nothing(ParsedOptions&, std::string_view) { return {}; }

CommandOptions& Command(ParsedOptions& p) { return p.korax.command; }
sim::SimOptions& Drive(ParsedOptions& p) { return p.telk_sim.drive; }

// --bus's comma-separated axis names; the reason when they are no list of names a drive can
// hold.
std::string TakeBus(std::string_view text, std::vector<std::string>& names) {
  names.clear();
  const std::string wrong = "--bus wants axis names separated by commas (each 1 to " +
                            std::to_string(kAxisNameBytes) + " characters, no colon), not '" +
                            std::string(text) + "'";
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view name = text.substr(start, comma - start);
    if (!IsAxisName(name)) return wrong;
    if (names.size() == sim::kMaxBusDrives) {
      return "--bus takes at most " + std::to_string(sim::kMaxBusDrives) + " drives";
    }
    names.emplace_back(name);
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
}

using P = ParsedOptions;
using V = std::string_view;

constexpr std::uint8_t kKoraxAndCommands = kProgramKorax | kProgramCommands;

constexpr std::array<OptionEntry, kOptionCount> kOptions{{
    // korax, the terminal and its commands.
    {Opt::kCom1, "com1", 0, "DEVICE", kKoraxAndCommands,
     "the device that COM1 opens (default /dev/ttyS0)",
     [](P& p, V v) { return p.korax.devices[0] = v, std::string(); }},
    {Opt::kCom2, "com2", 0, "DEVICE", kKoraxAndCommands,
     "the device that COM2 opens (default /dev/ttyS1)",
     [](P& p, V v) { return p.korax.devices[1] = v, std::string(); }},
    {Opt::kSimulate, "simulate", 0, nullptr, kKoraxAndCommands,
     "run a simulated drive on a pseudo-terminal, used as COM1",
     [](P& p, V) { return p.korax.simulate = true, std::string(); }},
    {Opt::kSimValues, "sim-values", 0, "FILE", kKoraxAndCommands,
     "with --simulate: the drive's parameter and table values",
     [](P& p, V v) { return p.korax.sim_values = v, std::string(); }},
    {Opt::kSimFault, "sim-fault", 0, "FAULT", kKoraxAndCommands,
     "with --simulate: none, slow, no-cr, noise, silent, echo,\ntwice or unasked",
     [](P& p, V v) { return p.korax.sim_fault = v, std::string(); }},
    {Opt::kSimBps, "sim-bps", 0, "RATE", kProgramKorax,
     "with --simulate: the drive's own rate, 1200, 4800 or 9600\n"
     "(default: the rate chosen at the bit-rate prompt)",
     [](P& p, V v) { return p.korax.sim_bps = v, std::string(); }},
    {Opt::kLog, "log", 0, "FILE", kKoraxAndCommands,
     "record every byte to and from the drive in FILE (appended)",
     [](P& p, V v) { return p.korax.log_file = v, std::string(); }},
    {Opt::kListPorts, "list-ports", 0, nullptr, kProgramKorax,
     "list the serial ports found, with USB descriptions", &Nothing},
    {Opt::kHelp, "help", 'h', nullptr, kKoraxAndCommands, "show this help and exit", &Nothing},
    {Opt::kVersion, "version", 'V', nullptr, kKoraxAndCommands, "show the version and exit",
     &Nothing},
    // The habit of the serial terminals: answered, not taken.
    {Opt::kRateAtPrompt, "bps", 'b', "RATE", kProgramKorax, nullptr,
     [](P&, V) { return std::string(kRateAtThePrompt); }},
    // The commands' own.
    {Opt::kBps, "bps", 0, "RATE", kProgramCommands,
     "the line's bit rate: 1200 (default), 4800 or 9600",
     [](P& p, V v) {
       int& bps = Command(p).bps;
       if (!NumberIn(v, 1200, 9600, bps) || (bps != 1200 && bps != 4800 && bps != 9600)) {
         return "unknown bit rate '" + std::string(v) + "' (1200, 4800 or 9600)";
       }
       return std::string();
     }},
    {Opt::kTimeout, "timeout", 0, "SECONDS", kProgramCommands,
     "the longest wait for one answer (default 3)",
     [](P& p, V v) {
       if (NumberIn(v, 0.001, 3600.0, Command(p).answer_limit_seconds)) return std::string();
       return "--timeout wants seconds, more than 0 and at most 3600, not '" + std::string(v) + "'";
     }},
    {Opt::kAxis, "axis", 0, "NAME", kProgramCommands,
     "the drive on a line of several: NAME: ahead of every line",
     [](P& p, V v) {
       if (!IsAxisName(v)) {
         return "--axis wants a drive's axis name, 1 to " + std::to_string(kAxisNameBytes) +
                " characters without blanks or a colon, not '" + std::string(v) + "'";
       }
       Command(p).axis = v;
       return std::string();
     }},
    {Opt::kReplace, "replace", 0, nullptr, kProgramCommands,
     "backup: replace the record when the file has it already",
     [](P& p, V) { return Command(p).replace = true, std::string(); }},
    {Opt::kDryRun, "dry-run", 0, nullptr, kProgramCommands,
     "restore: show what would change on the drive; send nothing",
     [](P& p, V) { return Command(p).dry_run = true, std::string(); }},
    {Opt::kLockWait, "lock-wait", 0, "SECONDS", kProgramCommands,
     "backup: how long to wait for a record file that another\n"
     "program keeps locked (default 5, then status 5)",
     [](P& p, V v) {
       if (NumberIn(v, 0.0, 3600.0, Command(p).lock_wait_seconds)) return std::string();
       return "--lock-wait wants seconds, 0 to 3600, not '" + std::string(v) + "'";
     }},
    {Opt::kDriveTimeout, "drive-timeout", 0, "SECONDS", kProgramCommands,
     "fleet runs: the longest time for one drive (default 60)",
     [](P& p, V v) {
       if (NumberIn(v, 0.001, 86'400.0, Command(p).drive_timeout_seconds)) return std::string();
       return "--drive-timeout wants seconds, more than 0 and at most 86400, not '" +
              std::string(v) + "'";
     }},
    {Opt::kJson, "json", 0, nullptr, kProgramCommands,
     "JSON in place of the text (monitor: a line a row)",
     [](P& p, V) { return Command(p).json = true, std::string(); }},
    {Opt::kEvery, "every", 0, "MS", kProgramCommands,
     "monitor: send the commands every MS milliseconds",
     [](P& p, V v) {
       if (NumberIn(v, 1L, 86'400'000L, Command(p).every_ms)) return std::string();
       return "--every wants milliseconds, 1 to 86400000, not '" + std::string(v) + "'";
     }},
    {Opt::kListen, "listen", 0, nullptr, kProgramCommands,
     "monitor: take the answers the drive sends by itself",
     [](P& p, V) { return Command(p).listen = true, std::string(); }},
    {Opt::kFor, "for", 0, "SECONDS", kProgramCommands,
     "monitor: stop after this long (default: at Ctrl-C)",
     [](P& p, V v) {
       if (NumberIn(v, 0.001, 1e9, Command(p).for_seconds)) return std::string();
       return "--for wants seconds, more than 0, not '" + std::string(v) + "'";
     }},
    {Opt::kCsv, "csv", 0, "FILE", kProgramCommands,
     "monitor: append the rows to FILE, not the standard output",
     [](P& p, V v) { return Command(p).csv = v, std::string(); }},
    // telk-sim.
    {Opt::kDriveValues, "values", 0, "FILE", kProgramTelkSim,
     "the drive's values: lines #nn=value, #DTPT=nn and *DTPT=value\n"
     "(a parameter or data-table file will do); built-in values otherwise",
     [](P& p, V v) { return Drive(p).values_file = v, std::string(); }},
    {Opt::kDriveBps, "bps", 0, "RATE", kProgramTelkSim,
     "the drive's bit rate at start: 1200 (default), 4800 or 9600",
     [](P& p, V v) {
       const std::optional<int> bps = sim::DriveRateNamed(v);
       if (!bps) return sim::UnknownRateText(v);
       Drive(p).bps = *bps;
       return std::string();
     }},
    {Opt::kDriveFault, "fault", 0, "FAULT", kProgramTelkSim,
     "none, slow, no-cr, noise, silent, echo, twice or unasked",
     [](P& p, V v) {
       const std::optional<sim::Fault> fault = sim::FaultNamed(v);
       if (!fault) return sim::UnknownFaultText(v);
       Drive(p).fault = *fault;
       return std::string();
     }},
    {Opt::kUnaskedAfter, "unasked-after", 0, "N", kProgramTelkSim,
     "the unasked fault's line comes after the Nth answer (default 21)",
     [](P& p, V v) {
       const std::string text(v);
       if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
           text.size() > 6 || std::stoi(text) < 1) {
         return "--unasked-after wants an answer's number, 1 to 999999, not '" + text + "'";
       }
       Drive(p).unasked_after = std::stoi(text);
       return std::string();
     }},
    {Opt::kBus, "bus", 0, "NAMES", kProgramTelkSim,
     "several drives on the one line, one for each axis name\n"
     "(comma-separated, such as 1,2,3): each answers the lines addressed\n"
     "to it (NAME:#07) and all of them the lines addressed to none or *:",
     [](P& p, V v) { return TakeBus(v, Drive(p).bus); }},
    {Opt::kDriveLog, "log", 0, "FILE", kProgramTelkSim,
     "write every line received and sent to FILE, with its time",
     [](P& p, V v) { return Drive(p).log_file = v, std::string(); }},
    {Opt::kLink, "link", 0, "PATH", kProgramTelkSim,
     "also make PATH a symbolic link to the device (removed at exit)",
     [](P& p, V v) { return p.telk_sim.link = v, std::string(); }},
    {Opt::kDriveHelp, "help", 0, nullptr, kProgramTelkSim, "show this help and exit", &Nothing},
    {Opt::kDriveVersion, "version", 0, nullptr, kProgramTelkSim, "show the version and exit",
     &Nothing},
}};

constexpr bool InTableOrder() {
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    if (static_cast<std::size_t>(kOptions[i].id) != i) return false;
  }
  return true;
}
static_assert(InTableOrder(), "each option stands at its own place");

// The options of `program`, in table order.
std::vector<const OptionEntry*> OptionsOf(std::uint8_t program) {
  std::vector<const OptionEntry*> options;
  for (const OptionEntry& option : kOptions) {
    if ((option.programs & program) != 0) options.push_back(&option);
  }
  return options;
}

// Long options are told apart from the one-letter ones by values above any character.
constexpr int kLongBase = 256;

std::string Dashed(const OptionEntry& option) { return std::string("--") + option.name; }

// The names `text` ("--sim" or "--sim=x") is the start of, for the message when it is ambiguous.
std::string NamesStartingWith(std::string_view text, std::span<const OptionEntry* const> table) {
  text.remove_prefix(2);
  text = text.substr(0, text.find('='));
  std::string names;
  int count = 0;
  for (const OptionEntry* option : table) {
    if (std::string_view(option->name).substr(0, text.size()) != text) continue;
    names += (count++ == 0 ? "" : ", ") + Dashed(*option);
  }
  return count > 1 ? names : std::string();
}

}  // namespace

std::span<const OptionEntry> OptionTable() { return kOptions; }

const OptionEntry* LongOption(std::string_view arg, std::uint8_t program) {
  arg.remove_prefix(2);
  arg = arg.substr(0, arg.find('='));
  const OptionEntry* found = nullptr;
  for (const OptionEntry& option : kOptions) {
    if ((option.programs & program) == 0) continue;
    const std::string_view name = option.name;
    if (name == arg) return &option;
    if (name.substr(0, arg.size()) != arg) continue;
    if (found != nullptr) return nullptr;
    found = &option;
  }
  return found;
}

std::string ParseArguments(std::span<const char* const> args, std::uint8_t program,
                           ParsedOptions& parsed, const OperandTaker& operand) {
  const std::vector<const OptionEntry*> table = OptionsOf(program);
  auto take_operand = [&operand](std::string_view arg) {
    if (!operand) return "unexpected argument '" + std::string(arg) + "'";
    return operand(arg);
  };
  std::string short_options = "-:";
  std::vector<option> long_options;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const int has_arg = table[i]->value != nullptr ? required_argument : no_argument;
    long_options.push_back({table[i]->name, has_arg, nullptr, kLongBase + static_cast<int>(i)});
    if (table[i]->short_name != 0) {
      short_options += table[i]->short_name;
      if (table[i]->value != nullptr) short_options += ':';
    }
  }
  long_options.push_back({nullptr, 0, nullptr, 0});

  // getopt_long wants writable pointers; in this ordering it never writes through them.
  std::vector<char*> argv = {const_cast<char*>("")};
  for (const char* arg : args) argv.push_back(const_cast<char*>(arg != nullptr ? arg : ""));
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size()) - 1;

  auto index_of = [&](int value) -> std::size_t {
    if (value >= kLongBase) return static_cast<std::size_t>(value - kLongBase);
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table[i]->short_name == value) return i;
    }
    return table.size();
  };

  opterr = 0;
  optind = 0;  // 0, not 1: a full new start, as each parse is on other arguments
  for (;;) {
    const int at = optind == 0 ? 1 : optind;  // the argument getopt_long is about to read
    const int c =
        getopt_long(argc, argv.data(), short_options.c_str(), long_options.data(), nullptr);
    if (c == -1) break;
    const std::string_view arg = at < argc ? argv[static_cast<std::size_t>(at)] : "";
    if (c == 1) {
      std::string error = take_operand(optarg);
      if (!error.empty()) return error;
      continue;
    }
    if (c == ':') return Dashed(*table[index_of(optopt)]) + " needs a value";
    if (c == '?') {
      if (optopt >= kLongBase) return Dashed(*table[index_of(optopt)]) + " takes no value";
      if (optopt != 0) return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
      const std::string names = NamesStartingWith(arg, table);
      if (!names.empty()) return "ambiguous option '" + std::string(arg) + "' (" + names + ")";
      return "unknown option '" + std::string(arg) + "'";
    }
    const std::size_t index = index_of(c);
    if (index >= table.size()) return "unknown option '" + std::string(arg) + "'";
    const OptionEntry& option = *table[index];
    const std::string_view value = optarg != nullptr ? optarg : "";
    if (option.value != nullptr && value.empty()) return Dashed(option) + " needs a value";
    parsed.seen.set(static_cast<std::size_t>(option.id));
    std::string error = option.take(parsed, value);
    if (!error.empty()) return error;
  }
  for (int i = optind; i < argc; ++i) {
    std::string error = take_operand(argv[static_cast<std::size_t>(i)]);
    if (!error.empty()) return error;
  }
  return {};
}

std::string OptionHelp(std::uint8_t include, std::uint8_t exclude, std::size_t column) {
  std::string text;
  for (const OptionEntry& option : kOptions) {
    if ((option.programs & include) == 0 || (option.programs & exclude) != 0) continue;
    if (option.help == nullptr) continue;
    std::string line = "  ";
    if (option.short_name != 0) line += std::string("-") + option.short_name + ", ";
    line += Dashed(option);
    if (option.value != nullptr) line += std::string(" ") + option.value;
    // Two spaces at least between the option and its help, or the help on the next line.
    line = line.size() + 2 <= column ? line + std::string(column - line.size(), ' ')
                                     : line + "\n" + std::string(column, ' ');
    for (const char* c = option.help; *c != '\0'; ++c) {
      line += *c;
      if (*c == '\n') line += std::string(column, ' ');
    }
    text += line + "\n";
  }
  return text;
}

std::string UsageErrorText(std::string_view program, std::string_view error) {
  std::string text(program);
  text += ": ";
  // The error quotes what was typed, which may hold any bytes.
  text += TerminalSafe(error);
  text += "\nTry '";
  text += program;
  text += " --help' for more information.\n";
  return text;
}

}  // namespace korax
