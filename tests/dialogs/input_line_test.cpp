// Line input: echo, Backspace, extended keys, and a full buffer.
#include "dialogs/input_line.hpp"

#include <gtest/gtest.h>

#include "console/keys.hpp"
#include "support/fake_platform.hpp"

namespace korax {
namespace {

using testing::Rig;
using testing::RowTrimmed;

TEST(InputLine, BackspaceErasesOnScreenAndInCount) {
  Rig rig;
  rig.k.screen.MoveCursor(1, 24);
  rig.k.screen.WriteText("Input serial number:");
  rig.keys.Type("ab").Bytes({8}).Type("c").Enter();
  std::array<char, 20> buffer{};
  int count = -1;
  rig.Run([&](Korax& k) { count = InputLine(k, buffer); });
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(buffer.data(), "ac");
  EXPECT_EQ(RowTrimmed(rig.k.screen, 24), "Input serial number:ac");
}

TEST(InputLine, ExtendedKeyStoresItsZeroAndScanCode) {
  Rig rig;
  rig.keys.Type("x").Key(keys::kF1).Enter();
  std::array<char, 20> buffer{};
  int count = -1;
  rig.Run([&](Korax& k) { count = InputLine(k, buffer); });
  EXPECT_EQ(count, 3);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(buffer[1], 0);
  EXPECT_EQ(buffer[2], 59);
  EXPECT_STREQ(buffer.data(), "x");
}

TEST(InputLine, BackspaceWithNothingTypedDoesNothing) {
  Rig rig;
  rig.k.screen.MoveCursor(1, 24);
  rig.k.screen.WriteText("Input filename:");
  rig.keys.Bytes({8, 8}).Type("a").Enter();
  std::array<char, 20> buffer{};
  int count = -1;
  rig.Run([&](Korax& k) { count = InputLine(k, buffer); });
  EXPECT_EQ(count, 1);
  EXPECT_EQ(RowTrimmed(rig.k.screen, 24), "Input filename:a");
}

TEST(InputLine, AFullBufferRefusesKeysWithTheBell) {
  for (std::size_t size : {20u, 19u, 50u}) {
    Rig rig;
    rig.k.screen.MoveCursor(1, 24);
    std::vector<char> buffer(size + 4, '#');  // guard bytes behind the buffer
    rig.keys.Type(std::string(size + 3, 'q')).Bytes({8}).Type("z").Enter();
    int count = -1;
    rig.Run([&](Korax& k) { count = InputLine(k, std::span<char>(buffer.data(), size)); });
    EXPECT_EQ(count, static_cast<int>(size) - 1);
    EXPECT_EQ(std::string(buffer.data()), std::string(size - 2, 'q') + "z");
    EXPECT_EQ(std::string(buffer.data() + size, 4), "####");
    EXPECT_EQ(rig.k.screen.bell_count(), 4u);
    EXPECT_EQ(RowTrimmed(rig.k.screen, 24), std::string(size - 2, 'q') + "z");
  }
}

}  // namespace
}  // namespace korax
