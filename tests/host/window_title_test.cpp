// The window title's text: the line, each kind of long work, the part done and the time left.
#include "host/window_title.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korax {
namespace {

constexpr std::int64_t kMs = 1'000'000;

TEST(WindowTitle, TextForTheLineAndForLongWork) {
  struct Case {
    std::string port;
    int bps;
    Progress progress;
    std::int64_t elapsed_ns;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"", 0, {}, 0, "KORAX"},  // before the port is set up
      {"COM1 /dev/ttyUSB0", 9600, {}, 0, "KORAX: COM1 /dev/ttyUSB0, 9600 bps"},
      {"COM2 /dev/ttyS1", 1200, {}, 0, "KORAX: COM2 /dev/ttyS1, 1200 bps"},
      {"COM1",
       1200,
       {Work::kReadingParameters, 22, 64},
       500 * kMs,  // no estimate within the first second
       "KORAX: reading parameter 23 of 64, 34 %"},
      {"COM1",
       1200,
       {Work::kReadingParameters, 22, 64},
       1720 * kMs,  // 78 ms each: 42 more
       "KORAX: reading parameter 23 of 64, 34 %, time left 0:03"},
      {"COM1", 9600, {Work::kSendingParameters, 0, 64}, 0, "KORAX: sending parameter 1 of 64, 0 %"},
      {"COM1", 4800, {Work::kReadingTable, 47, 48}, 0, "KORAX: reading table entry 48 of 48, 97 %"},
      {"COM1", 4800, {Work::kSendingTable, 4, 48}, 0, "KORAX: sending table entry 5 of 48, 8 %"},
      {"COM1",
       1200,
       {Work::kSendingFile, 120, 2000},
       21700 * kMs,
       "KORAX: sending line 121 of 2,000, 6 %, time left 5:40"},
      {"COM1",
       1200,
       {Work::kSendingFile, 1, 20000},
       10 * 1000 * kMs,
       "KORAX: sending line 2 of 20,000, 0 %, time left 55:33:10"},
      {"COM1", 1200, {Work::kSendingFile, 3, 3}, 5000 * kMs, "KORAX: sending line 3 of 3, 100 %"},
      {"COM1", 1200, {Work::kSendingFile, 0, 0}, 0, "KORAX: sending line 1"},  // an empty file
      {"COM1", 1200, {Work::kSendingRecord, 11, 0}, 9000 * kMs, "KORAX: sending record line 12"},
      // A device's name never ends the title's sequence or starts another.
      {"COM1 /dev/\x1b]2;x\x07\xc3\xa9", 1200, {}, 0, "KORAX: COM1 /dev/?]2;x???, 1200 bps"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TitleText(c.port, c.bps, c.progress, c.elapsed_ns), c.text) << c.text;
  }
}

}  // namespace
}  // namespace korax
