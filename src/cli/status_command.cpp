// status: the fifteen status items asked as F8 asks them, each decoded on a line of its own:
// a bit item also as its value in hexadecimal and the numbers of the bits set (bit 0 is the
// last character), a decimal item as the number, the mode as its word.
#include <algorithm>
#include <cstdio>

#include "cli/command_failure.hpp"
#include "cli/command_text.hpp"
#include "cli/commands.hpp"
#include "status/status_items.hpp"

namespace korax {

namespace {

// "INST" from "#INST(bit): ", "MODE" from "MODE      : ".
std::string ItemName(std::string_view label) {
  if (!label.empty() && label[0] == '#') label.remove_prefix(1);
  return std::string(label.substr(0, label.find_first_of("( :")));
}

std::string_view KindOf(std::string_view label) {
  if (label.find("(bit)") != std::string_view::npos) return "bits";
  if (label.find("(dec)") != std::string_view::npos) return "decimal";
  return "mode";
}

// A decimal number as a drive writes one: an optional sign and digits, nothing else.
bool IsDecimal(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  if (text.empty() || text.size() > 18) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string StatusItemName(std::size_t item) { return ItemName(StatusItems()[item].label); }

StatusAnswers ReadStatusAnswers(CommandRun& run) {
  const auto& items = StatusItems();
  OpenLine(run);
  StatusAnswers answers;
  const ExchangeSteps steps{"reading status item",
                            static_cast<int>(items.size()),
                            Counting::kAnswers,
                            false,
                            [&items](int answers) {
                              const std::size_t at =
                                  std::min(static_cast<std::size_t>(answers), items.size() - 1);
                              return "the status item " + ItemName(items[at].label);
                            },
                            "nothing shown"};
  Exchange(run, steps, [&] {
    AskStatusItems(
        run.line, [](std::size_t) {},
        [&](std::size_t i, int length) {
          answers[i].assign(reinterpret_cast<const char*>(run.line.AnswerBuffer.data()),
                            static_cast<std::size_t>(length));
        });
  });

  for (std::size_t i = 0; i < items.size(); ++i) {
    FailUnlessText(answers[i], "the status item " + ItemName(items[i].label));
  }
  return answers;
}

int Status(CommandRun& run) {
  const auto& items = StatusItems();
  const StatusAnswers answers = ReadStatusAnswers(run);
  Json list = Json::array();
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string_view answer = answers[i];
    const std::string_view kind = KindOf(items[i].label);
    Json item{{"name", ItemName(items[i].label)}, {"kind", kind}, {"answer", ShownText(answer)}};
    std::string line = std::string(items[i].label) + ShownText(answer);
    if (kind == "bits" && IsBitRegister(answer)) {
      unsigned value = 0;
      Json bits = Json::array();
      std::string set_bits;
      for (std::size_t b = 0; b < kStatusBits; ++b) {
        if (answer[kStatusBits - 1 - b] != '1') continue;
        value |= 1U << b;
        bits.push_back(b);
        set_bits += " " + std::to_string(b);
      }
      std::array<char, 16> hex{};
      std::snprintf(hex.data(), hex.size(), "0x%04X", value);
      item["value"] = value;
      item["bits"] = std::move(bits);
      line += std::string("  ") + hex.data() +
              (set_bits.empty() ? "  no bit set" : "  bits" + set_bits);
    } else if (kind == "decimal" && IsDecimal(answer)) {
      item["value"] = std::stoll(std::string(answer));
    }
    list.push_back(std::move(item));
    text += line + "\n";
  }
  if (run.options.json) {
    Json document = DriveDocument(run, "status");
    document["items"] = std::move(list);
    PrintJson(run, document);
  } else {
    run.io.Out(text);
  }
  return kCommandDone;
}

}  // namespace korax
