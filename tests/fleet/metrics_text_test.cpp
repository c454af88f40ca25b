// The node_exporter text format: label values and HELP texts escaped as the format requires,
// values as numbers, and a text read back by the format's rules.
#include "fleet/metrics_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korax {
namespace {

TEST(MetricsText, EscapesAsTheFormatRequires) {
  const std::vector<std::pair<std::string, std::string>> labels = {
      {"press3", "press3"},
      {"C:\\drives", "C:\\\\drives"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"two\nlines", "two\\nlines"},
      {"\\n", "\\\\n"},  // a backslash and an n stay two characters
  };
  for (const auto& [value, escaped] : labels) EXPECT_EQ(EscapeLabelValue(value), escaped);
  // In HELP a double quote is itself.
  EXPECT_EQ(EscapeHelp("a \"b\" \\ c\nd"), "a \"b\" \\\\ c\\nd");
}

TEST(MetricsText, ValuesAsNumbers) {
  EXPECT_EQ(MetricValueText(1), "1");
  EXPECT_EQ(MetricValueText(0), "0");
  EXPECT_EQ(MetricValueText(1797728400), "1797728400");
  EXPECT_EQ(MetricValueText(1.313), "1.313");
  EXPECT_EQ(MetricValueText(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(MetricValueText(std::numeric_limits<double>::infinity()), "+Inf");
  EXPECT_EQ(MetricValueText(-std::numeric_limits<double>::infinity()), "-Inf");
}

std::vector<MetricFamily> Families() {
  MetricFamily up;
  up.name = "korax_drive_up";
  up.help = "Whether the drive was read.";
  up.samples = {{{{"drive", "press3"}}, 1}, {{{"drive", "odd \"name\"\\\n"}}, 0}};
  MetricFamily bits;
  bits.name = "korax_drive_status_bit";
  bits.help = "A bit\\of a register\non two lines.";
  bits.samples = {{{{"drive", "press3"}, {"item", "INST"}, {"bit", "0"}}, 1}};
  MetricFamily plain;
  plain.name = "korax_runs";
  plain.help = "Runs.";
  plain.samples = {{{}, 3}};
  return {up, bits, plain};
}

TEST(MetricsText, EachFamilyWithItsHelpAndTypeFirst) {
  EXPECT_EQ(MetricsText(Families()),
            "# HELP korax_drive_up Whether the drive was read.\n"
            "# TYPE korax_drive_up gauge\n"
            "korax_drive_up{drive=\"press3\"} 1\n"
            "korax_drive_up{drive=\"odd \\\"name\\\"\\\\\\n\"} 0\n"
            "# HELP korax_drive_status_bit A bit\\\\of a register\\non two lines.\n"
            "# TYPE korax_drive_status_bit gauge\n"
            "korax_drive_status_bit{drive=\"press3\",item=\"INST\",bit=\"0\"} 1\n"
            "# HELP korax_runs Runs.\n"
            "# TYPE korax_runs gauge\n"
            "korax_runs 3\n");
}

TEST(MetricsText, WrittenTextReadsBackAsItWas) {
  const MetricsParse parsed = ParseMetricsText(MetricsText(Families()));
  ASSERT_EQ(parsed.error, "") << parsed.error_line;
  const std::vector<MetricFamily> families = Families();
  ASSERT_EQ(parsed.families.size(), families.size());
  for (std::size_t f = 0; f < families.size(); ++f) {
    EXPECT_EQ(parsed.families[f].name, families[f].name);
    EXPECT_EQ(parsed.families[f].help, families[f].help);
    EXPECT_EQ(parsed.families[f].type, "gauge");
    ASSERT_EQ(parsed.families[f].samples.size(), families[f].samples.size());
    for (std::size_t s = 0; s < families[f].samples.size(); ++s) {
      const MetricSample& got = parsed.families[f].samples[s];
      const MetricSample& want = families[f].samples[s];
      EXPECT_EQ(got.value, want.value);
      ASSERT_EQ(got.labels.size(), want.labels.size());
      for (std::size_t l = 0; l < want.labels.size(); ++l) {
        EXPECT_EQ(got.labels[l].name, want.labels[l].name);
        EXPECT_EQ(got.labels[l].value, want.labels[l].value);
      }
    }
  }
}

TEST(MetricsText, TheReaderAcceptsWhatTheFormatAllows) {
  const MetricsParse parsed = ParseMetricsText(
      "# a comment\n"
      "\n"
      "# TYPE m gauge\n"
      "m{a=\"1\",} 1.5e3 1700000000000\n"
      "m { b = \"x\" }\t-Inf\n"
      "m{c=\"y\"} NaN\n"
      "m{d=\"z\"}+2\n"
      "untyped_one 7\n");
  ASSERT_EQ(parsed.error, "") << parsed.error_line;
  ASSERT_EQ(parsed.families.size(), 2U);
  EXPECT_EQ(parsed.families[0].samples[0].value, 1500);
  EXPECT_TRUE(std::isinf(parsed.families[0].samples[1].value));
  EXPECT_TRUE(std::isnan(parsed.families[0].samples[2].value));
  EXPECT_EQ(parsed.families[0].samples[3].value, 2);
  EXPECT_EQ(parsed.families[1].type, "untyped");
}

TEST(MetricsText, TheReaderRefusesWhatTheFormatForbids) {
  struct Case {
    std::string text;
    int line;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"m 1", 1, "the last line has no line feed"},
      {"m{a=\"x\\ty\"} 1\n", 1, "a label value holds an escape other than \\\\, \\\" and \\n"},
      {"m{a=\"x} 1\n", 1, "a label value has no closing quote"},
      {"m{a=x} 1\n", 1, "the label a has no quote"},
      {"m{1a=\"x\"} 1\n", 1, "a bad label name"},
      {"m{__name__=\"x\"} 1\n", 1, "the label name __name__ is reserved"},
      {"m{a=\"1\",a=\"2\"} 1\n", 1, "the label a twice"},
      {"m{a=\"1\" b=\"2\"} 1\n", 1, "no ',' or '}' after a label"},
      {"m one\n", 1, "'one' is not a number"},
      {"m 1 soon\n", 1, "'soon' is not a timestamp"},
      {"m1\n", 1, "no space before the value of m1"},
      {"1m 1\n", 1, "a sample without a metric name"},
      {"# TYPE m gauge\n# TYPE m gauge\n", 2, "a second TYPE line for m"},
      {"# HELP m a\n# HELP m b\n", 2, "a second HELP line for m"},
      {"m 1\n# TYPE m gauge\n", 2, "the TYPE of m after a sample"},
      {"# TYPE m meter\n", 1, "an unknown TYPE 'meter'"},
      {"# HELP m a\\tb\n", 1, "a HELP text holds an escape other than \\\\ and \\n"},
      {"a 1\nb 1\na 2\n", 3, "the family a is not all in one place"},
      {"m{a=\"1\"} 1\nm{a=\"1\"} 2\n", 2, "a series of m twice"},
      {"m{a=\"1\",b=\"2\"} 1\nm{b=\"2\",a=\"1\"} 2\n", 2, "a series of m twice"},
      {"m 1\r\n", 1, "'1\r' is not a number"},
  };
  for (const Case& c : cases) {
    const MetricsParse parsed = ParseMetricsText(c.text);
    EXPECT_EQ(parsed.error, c.error) << c.text;
    EXPECT_EQ(parsed.error_line, c.line) << c.text;
  }
}

}  // namespace
}  // namespace korax
