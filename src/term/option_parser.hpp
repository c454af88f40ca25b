// One command-line parser for korax and telk-sim, over getopt_long: "--name VALUE" and
// "--name=VALUE", unique abbreviations of a long name, "--" ends the options.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace korax {

struct OptionSpec {
  const char* name;     // the long name without its dashes
  char short_name = 0;  // a one-letter form ("-h"), or 0 for none
  bool takes_value = false;
};

// Takes one option: its index in the table and its value ("" for an option without one).
// Returns why the option cannot be used, or "" to go on.
using OptionTaker = std::function<std::string(std::size_t option, std::string_view value)>;

// Takes an argument that is not an option (an operand), in its place among the options, and
// after "--" every argument that follows. Returns why it cannot be used, or "" to go on.
using OperandTaker = std::function<std::string(std::string_view operand)>;

// Reads `args`, the arguments after the program's name, option by option in their order.
// Returns "" when every argument was taken, otherwise the first reason it stopped: an unknown
// or ambiguous option, a value missing (an empty value counts as missing) or given to an
// option without one, an argument that is not an option when there is no `operand` taker
// (also after "--"), or what a taker said. Not reentrant: getopt_long keeps its place in
// globals.
std::string ParseArguments(std::span<const char* const> args, std::span<const OptionSpec> table,
                           const OptionTaker& take, const OperandTaker& operand = {});

// The usage error as both programs print it on the standard error, before exit status 2.
std::string UsageErrorText(std::string_view program, std::string_view error);

}  // namespace korax
