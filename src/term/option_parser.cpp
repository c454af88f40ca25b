// The command-line parser over getopt_long. <getopt.h> is the C library's and needs no service
// of the operating system: it walks the array it is given, and with opterr at 0 it writes
// nothing. The leading '-' of the option string keeps it from reading POSIXLY_CORRECT and from
// reordering the array: arguments that are not options come back in place, as option 1.
#include "term/option_parser.hpp"

#include <getopt.h>

#include <vector>

#include "text/outside_text.hpp"

namespace korax {

namespace {

// Long options are told apart from the one-letter ones by values above any character.
constexpr int kLongBase = 256;

std::string Dashed(const OptionSpec& option) { return std::string("--") + option.name; }

// The names `text` ("--sim" or "--sim=x") is the start of, for the message when it is ambiguous.
std::string NamesStartingWith(std::string_view text, std::span<const OptionSpec> table) {
  text.remove_prefix(2);
  text = text.substr(0, text.find('='));
  std::string names;
  int count = 0;
  for (const OptionSpec& option : table) {
    if (std::string_view(option.name).substr(0, text.size()) != text) continue;
    names += (count++ == 0 ? "" : ", ") + Dashed(option);
  }
  return count > 1 ? names : std::string();
}

}  // namespace

std::string ParseArguments(std::span<const char* const> args, std::span<const OptionSpec> table,
                           const OptionTaker& take, const OperandTaker& operand) {
  auto take_operand = [&operand](std::string_view arg) {
    if (!operand) return "unexpected argument '" + std::string(arg) + "'";
    return operand(arg);
  };
  std::string short_options = "-:";
  std::vector<option> long_options;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const int has_arg = table[i].takes_value ? required_argument : no_argument;
    long_options.push_back({table[i].name, has_arg, nullptr, kLongBase + static_cast<int>(i)});
    if (table[i].short_name != 0) {
      short_options += table[i].short_name;
      if (table[i].takes_value) short_options += ':';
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
      if (table[i].short_name == value) return i;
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
    if (c == ':') return Dashed(table[index_of(optopt)]) + " needs a value";
    if (c == '?') {
      if (optopt >= kLongBase) return Dashed(table[index_of(optopt)]) + " takes no value";
      if (optopt != 0) return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
      const std::string names = NamesStartingWith(arg, table);
      if (!names.empty()) return "ambiguous option '" + std::string(arg) + "' (" + names + ")";
      return "unknown option '" + std::string(arg) + "'";
    }
    const std::size_t option = index_of(c);
    if (option >= table.size()) return "unknown option '" + std::string(arg) + "'";
    const std::string_view value = optarg != nullptr ? optarg : "";
    if (table[option].takes_value && value.empty()) {
      return Dashed(table[option]) + " needs a value";
    }
    std::string error = take(option, value);
    if (!error.empty()) return error;
  }
  for (int i = optind; i < argc; ++i) {
    std::string error = take_operand(argv[static_cast<std::size_t>(i)]);
    if (!error.empty()) return error;
  }
  return {};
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
