// The box the running program's state lives in: built and taken down exactly once, aligned
// to a huge page when mapped, and given back when the object cannot be built.
#include "host/huge_page_box.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace korax {
namespace {

int g_alive = 0;

struct Big {
  explicit Big(int first, bool fail = false) {
    if (fail) throw std::runtime_error("cannot build");
    cells.fill(first);
    ++g_alive;
  }
  ~Big() { --g_alive; }
  std::array<int, 300'000> cells{};  // larger than one huge page
};

TEST(HugePageBox, HoldsOneObjectForItsLifetime) {
  {
    const HugePageBox<Big> box(7);
    EXPECT_EQ(g_alive, 1);
    EXPECT_EQ(box->cells.front(), 7);
    EXPECT_EQ((*box).cells.back(), 7);
    box->cells.back() = 9;  // the whole object is writable, past the first huge page
    if (box.mapped()) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&*box) % kHugePageBytes, 0u);
    }
  }
  EXPECT_EQ(g_alive, 0);
  EXPECT_THROW(HugePageBox<Big>(1, true), std::runtime_error);
  EXPECT_EQ(g_alive, 0);
}

TEST(HugePageBox, MemoryIsAlignedAndRoundedUp) {
  void* memory = MapHugePageMemory(1);
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % kHugePageBytes, 0u);
  static_cast<char*>(memory)[kHugePageBytes - 1] = 1;  // the whole huge page is there
  UnmapHugePageMemory(memory, 1);
  EXPECT_EQ(MapHugePageMemory(0), nullptr);
}

}  // namespace
}  // namespace korax
