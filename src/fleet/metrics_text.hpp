// The text format node_exporter's textfile collector reads (Prometheus' text exposition
// format): metric families with their # HELP and # TYPE lines, samples with escaped label
// values, a line feed after every line. Written from plain values and read back by its rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korax {

struct MetricLabel {
  std::string name;
  std::string value;  // as it is; escaped when written
};

struct MetricSample {
  std::vector<MetricLabel> labels;
  double value = 0;
};

struct MetricFamily {
  std::string name;
  std::string help;
  std::string type = "gauge";
  std::vector<MetricSample> samples;
};

// A label value as the format writes it: backslash, double quote and line feed escaped.
std::string EscapeLabelValue(std::string_view value);
// A HELP text as the format writes it: backslash and line feed escaped.
std::string EscapeHelp(std::string_view help);
// A sample's value: a whole number as its digits, others in the fewest digits that read back
// the same.
std::string MetricValueText(double value);

// The families in their order, each with its HELP and TYPE lines first.
std::string MetricsText(const std::vector<MetricFamily>& families);

struct MetricsParse {
  std::vector<MetricFamily> families;
  int error_line = 0;  // the first line against the rules; 0 when the text keeps them
  std::string error;
};

// Reads the text by the format's rules: metric and label names of their characters, label
// values with only the three escapes, values as numbers (NaN and the infinities included), a
// family's TYPE before its samples and its samples together, no series twice, a line feed at
// the end of every line.
MetricsParse ParseMetricsText(std::string_view text);

}  // namespace korax
