// The bash completion offers the options the option table declares: its tables of options and
// of the values they take are held against the program's own.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "app/option_table.hpp"
#include "sim/sim_options.hpp"

namespace korax {
namespace {

std::string Read(const std::string& name) {
  std::ifstream in(std::string(KORAX_SOURCE_DIR) + "/packaging/bash-completion/" + name);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The entries of the associative array `name` as the script declares it, one "[key]=value" a
// line, the value's quotes taken off.
std::map<std::string, std::string> Declared(const std::string& script, const std::string& name) {
  std::map<std::string, std::string> entries;
  const std::size_t start = script.find("declare -gA " + name + "=(");
  EXPECT_NE(start, std::string::npos) << name;
  if (start == std::string::npos) return entries;
  std::istringstream lines(script.substr(script.find('\n', start) + 1));
  for (std::string line; std::getline(lines, line) && line != ")";) {
    const std::size_t open = line.find('['), close = line.find("]=");
    if (open == std::string::npos || close == std::string::npos) continue;
    std::string value = line.substr(close + 2);
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    entries[line.substr(open + 1, close - open - 1)] = value;
  }
  return entries;
}

// The words of a quoted variable's value ("_korax_line_options=\"...\"").
std::set<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  return {std::istream_iterator<std::string>(in), {}};
}

std::string Assigned(const std::string& script, const std::string& name) {
  const std::size_t at = script.find(name + "=\"");
  if (at == std::string::npos) return {};
  const std::size_t from = at + name.size() + 2;
  return script.substr(from, script.find('"', from) - from);
}

// The long names of the options of `program` that `pick` keeps, "--" ahead.
template <typename Pick>
std::set<std::string> Names(std::uint8_t program, Pick pick) {
  std::set<std::string> names;
  for (const OptionEntry& option : OptionTable()) {
    if ((option.programs & program) != 0 && pick(option))
      names.insert("--" + std::string(option.name));
  }
  return names;
}

TEST(CompletionTables, KoraxOffersTheOptionsOfTheTable) {
  const std::string script = Read("korax");
  // The options that take a value, with what they take.
  std::set<std::string> with_value;
  for (const auto& [option, kind] : Declared(script, "_korax_option_values")) {
    with_value.insert(option);
  }
  EXPECT_EQ(with_value, Names(kProgramKorax | kProgramCommands,
                              [](const OptionEntry& o) { return o.value != nullptr; }));
  const auto words = Declared(script, "_korax_value_words");
  EXPECT_EQ(words.at("rate"), "1200 4800 9600");
  std::string faults = sim::UnknownFaultText("");  // "unknown fault '' (none, slow, ...)"
  faults = faults.substr(faults.find('(') + 1);
  faults.pop_back();
  std::string listed;
  for (const char c : faults) listed += c == ',' ? "" : std::string(1, c);
  EXPECT_EQ(words.at("fault"), listed);

  // The program's own, besides --help (and the rate it answers rather than takes).
  const auto commands = Declared(script, "_korax_command_options");
  EXPECT_EQ(Words(commands.at("-")), Names(kProgramKorax, [](const OptionEntry& o) {
              return o.help != nullptr && o.id != Opt::kHelp;
            }));
  // The commands', all of them together.
  std::set<std::string> offered{"--help", "--version"};
  for (const auto& [command, options] : commands) {
    if (command == "-") continue;
    for (const std::string& word : Words(options)) {
      if (word == "LINE") {
        const std::set<std::string> line = Words(Assigned(script, "_korax_line_options"));
        offered.insert(line.begin(), line.end());
      } else {
        offered.insert(word);
      }
    }
    EXPECT_TRUE(Words(Assigned(script, "_korax_commands")).count(command)) << command;
  }
  EXPECT_EQ(offered, Names(kProgramCommands, [](const OptionEntry&) { return true; }));
}

TEST(CompletionTables, TelkSimOffersTheOptionsOfTheTable) {
  const std::string script = Read("telk-sim");
  const std::size_t list = script.find("compgen -W \"--values");
  ASSERT_NE(list, std::string::npos);
  const std::size_t from = script.find('"', list) + 1;
  EXPECT_EQ(Words(script.substr(from, script.find('"', from) - from)),
            Names(kProgramTelkSim, [](const OptionEntry&) { return true; }));
  // Each option with a value has its case, a file, a word or nothing to offer.
  for (const std::string& option :
       Names(kProgramTelkSim, [](const OptionEntry& o) { return o.value != nullptr; })) {
    const bool has_case = script.find(option + " |") != std::string::npos ||
                          script.find(option + ")") != std::string::npos;
    EXPECT_TRUE(has_case) << option;
  }
}

}  // namespace
}  // namespace korax
