// Writing and reading the text exposition format.
#include "fleet/metrics_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>

namespace korax {

namespace {

constexpr std::array<std::string_view, 5> kTypes = {"counter", "gauge", "histogram", "summary",
                                                    "untyped"};

bool NameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool NameChar(char c) { return NameStart(c) || (c >= '0' && c <= '9'); }

// Reads one line of the text; a fault is the line's first.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  bool AtEnd() const { return at_ >= line_.size(); }
  char Peek() const { return AtEnd() ? '\0' : line_[at_]; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++at_;
    return true;
  }
  // Spaces and tabs; how many.
  std::size_t Blanks() {
    const std::size_t from = at_;
    while (Peek() == ' ' || Peek() == '\t') ++at_;
    return at_ - from;
  }
  // A metric name (colons allowed) or a label name; empty when none starts here.
  std::string Name(bool metric) {
    const std::size_t from = at_;
    if (!(NameStart(Peek()) || (metric && Peek() == ':'))) return {};
    while (NameChar(Peek()) || (metric && Peek() == ':')) ++at_;
    return std::string(line_.substr(from, at_ - from));
  }
  std::string_view Token() {
    const std::size_t from = at_;
    while (!AtEnd() && Peek() != ' ' && Peek() != '\t') ++at_;
    return line_.substr(from, at_ - from);
  }
  std::string_view Rest() {
    const std::string_view rest = line_.substr(std::min(at_, line_.size()));
    at_ = line_.size();
    return rest;
  }
  // Up to the closing quote, with \\, \" and \n read as what they stand for.
  bool Quoted(std::string& value, std::string& error) {
    value.clear();
    while (!AtEnd()) {
      const char c = line_[at_++];
      if (c == '"') return true;
      if (c != '\\') {
        value += c;
        continue;
      }
      const char escaped = Peek();
      ++at_;
      if (escaped == '\\' || escaped == '"') {
        value += escaped;
      } else if (escaped == 'n') {
        value += '\n';
      } else {
        error = "a label value holds an escape other than \\\\, \\\" and \\n";
        return false;
      }
    }
    error = "a label value has no closing quote";
    return false;
  }

 private:
  std::string_view line_;
  std::size_t at_ = 0;
};

bool ValueOf(std::string_view text, double& value) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+') return false;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size();
}

bool HelpText(std::string_view raw, std::string& help) {
  help.clear();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      help += raw[i];
      continue;
    }
    if (++i >= raw.size()) return false;
    if (raw[i] == '\\') {
      help += '\\';
    } else if (raw[i] == 'n') {
      help += '\n';
    } else {
      return false;
    }
  }
  return true;
}

// The whole text's reading: the family being read, the names and series seen.
class TextParser {
 public:
  MetricsParse Parse(std::string_view text) {
    int number = 0;
    while (!text.empty() && result_.error.empty()) {
      ++number;
      const std::size_t end = text.find('\n');
      if (end == std::string_view::npos) {
        Fail(number, "the last line has no line feed");
        break;
      }
      const std::string_view line = text.substr(0, end);
      text.remove_prefix(end + 1);
      if (line.empty()) continue;
      if (line.front() == '#') {
        Comment(number, line);
      } else {
        Sample(number, line);
      }
    }
    return std::move(result_);
  }

 private:
  void Fail(int line, std::string why) {
    if (!result_.error.empty()) return;
    result_.error_line = line;
    result_.error = std::move(why);
  }

  bool Refuse(int line, std::string why) {
    Fail(line, std::move(why));
    return false;
  }

  // The family `name` as the current one: a new one, unless it is already current. A family
  // met again after another is against the rules.
  MetricFamily* Enter(int line, const std::string& name) {
    if (!result_.families.empty() && result_.families.back().name == name) {
      return &result_.families.back();
    }
    if (!seen_.insert(name).second) {
      Fail(line, "the family " + name + " is not all in one place");
      return nullptr;
    }
    MetricFamily& family = result_.families.emplace_back();
    family.name = name;
    family.type = "untyped";
    typed_ = false;
    helped_ = false;
    return &family;
  }

  void Comment(int number, std::string_view text) {
    LineReader line(text.substr(1));
    line.Blanks();
    const std::string_view word = line.Token();
    if (word != "HELP" && word != "TYPE") return;  // any other comment says nothing
    if (line.Blanks() == 0) return Fail(number, "no metric name after # " + std::string(word));
    const std::string name = line.Name(true);
    if (name.empty()) return Fail(number, "a bad metric name after # " + std::string(word));
    MetricFamily* family = Enter(number, name);
    if (family == nullptr) return;
    if (word == "HELP") {
      if (helped_) return Fail(number, "a second HELP line for " + name);
      helped_ = true;
      line.Blanks();
      if (!HelpText(line.Rest(), family->help)) {
        return Fail(number, "a HELP text holds an escape other than \\\\ and \\n");
      }
      return;
    }
    if (typed_) return Fail(number, "a second TYPE line for " + name);
    if (!family->samples.empty()) return Fail(number, "the TYPE of " + name + " after a sample");
    line.Blanks();
    const std::string_view type = line.Token();
    if (std::find(kTypes.begin(), kTypes.end(), type) == kTypes.end()) {
      return Fail(number, "an unknown TYPE '" + std::string(type) + "'");
    }
    line.Blanks();
    if (!line.AtEnd()) return Fail(number, "more than a type on the TYPE line");
    typed_ = true;
    family->type = type;
  }

  bool Labels(int number, LineReader& line, std::vector<MetricLabel>& labels) {
    for (;;) {
      line.Blanks();
      if (line.Take('}')) return true;
      MetricLabel label;
      label.name = line.Name(false);
      if (label.name.empty()) return Refuse(number, "a bad label name");
      if (label.name.rfind("__", 0) == 0) {
        return Refuse(number, "the label name " + label.name + " is reserved");
      }
      for (const MetricLabel& other : labels) {
        if (other.name == label.name) return Refuse(number, "the label " + label.name + " twice");
      }
      line.Blanks();
      if (!line.Take('=')) return Refuse(number, "no '=' after the label " + label.name);
      line.Blanks();
      if (!line.Take('"')) return Refuse(number, "the label " + label.name + " has no quote");
      std::string error;
      if (!line.Quoted(label.value, error)) return Refuse(number, error);
      labels.push_back(std::move(label));
      line.Blanks();
      if (line.Take(',')) continue;
      if (line.Take('}')) return true;
      return Refuse(number, "no ',' or '}' after a label");
    }
  }

  void Sample(int number, std::string_view text) {
    LineReader line(text);
    line.Blanks();
    const std::string name = line.Name(true);
    if (name.empty()) return Fail(number, "a sample without a metric name");
    MetricFamily* family = Enter(number, name);
    if (family == nullptr) return;
    MetricSample sample;
    // Blanks may stand before the labels; after them none are needed.
    bool apart = line.Blanks() > 0;
    if (line.Take('{')) {
      if (!Labels(number, line, sample.labels)) return;
      line.Blanks();
      apart = true;
    }
    if (!apart) return Fail(number, "no space before the value of " + name);
    const std::string_view value = line.Token();
    if (!ValueOf(value, sample.value)) {
      return Fail(number, "'" + std::string(value) + "' is not a number");
    }
    if (line.Blanks() > 0 && !line.AtEnd()) {
      std::int64_t timestamp = 0;
      const std::string_view stamp = line.Token();
      const auto [end, error] =
          std::from_chars(stamp.data(), stamp.data() + stamp.size(), timestamp);
      if (error != std::errc() || end != stamp.data() + stamp.size()) {
        return Fail(number, "'" + std::string(stamp) + "' is not a timestamp");
      }
      line.Blanks();
    }
    if (!line.AtEnd()) return Fail(number, "more after the value of " + name);
    std::vector<MetricLabel> sorted = sample.labels;
    std::sort(sorted.begin(), sorted.end(),
              [](const MetricLabel& a, const MetricLabel& b) { return a.name < b.name; });
    std::string series = name;
    for (const MetricLabel& label : sorted) {
      series += '\0' + label.name + '\0' + label.value;
    }
    if (!series_.insert(series).second) return Fail(number, "a series of " + name + " twice");
    family->samples.push_back(std::move(sample));
  }

  MetricsParse result_;
  std::set<std::string> seen_;
  std::set<std::string> series_;
  bool typed_ = false;
  bool helped_ = false;
};

std::string Escaped(std::string_view text, bool quote) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '"' && quote) {
      escaped += "\\\"";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace

std::string EscapeLabelValue(std::string_view value) { return Escaped(value, true); }
std::string EscapeHelp(std::string_view help) { return Escaped(help, false); }

std::string MetricValueText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  std::array<char, 64> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return "NaN";
  return std::string(text.data(), end);
}

std::string MetricsText(const std::vector<MetricFamily>& families) {
  std::string text;
  for (const MetricFamily& family : families) {
    text += "# HELP " + family.name + " " + EscapeHelp(family.help) + "\n";
    text += "# TYPE " + family.name + " " + family.type + "\n";
    for (const MetricSample& sample : family.samples) {
      text += family.name;
      const char* between = "{";
      for (const MetricLabel& label : sample.labels) {
        text += between + label.name + "=\"" + EscapeLabelValue(label.value) + "\"";
        between = ",";
      }
      if (!sample.labels.empty()) text += "}";
      text += " " + MetricValueText(sample.value) + "\n";
    }
  }
  return text;
}

MetricsParse ParseMetricsText(std::string_view text) { return TextParser().Parse(text); }

}  // namespace korax
