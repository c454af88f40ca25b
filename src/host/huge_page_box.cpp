// Anonymous memory aligned to the huge page size, with transparent huge pages asked for.
#include "host/huge_page_box.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace korax {

namespace {
std::size_t RoundedUp(std::size_t bytes) {
  return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}
}  // namespace

void* MapHugePageMemory(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  const std::size_t size = RoundedUp(bytes);
  // One huge page more than needed, so an aligned run lies inside; the rest goes back.
  void* mapped = mmap(nullptr, size + kHugePageBytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  const std::uintptr_t tail = start + size + kHugePageBytes - (aligned + size);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
  void* memory = reinterpret_cast<void*>(aligned);
  // A kernel without transparent huge pages refuses this; the memory still serves.
  madvise(memory, size, MADV_HUGEPAGE);
  return memory;
}

void UnmapHugePageMemory(void* memory, std::size_t bytes) {
  if (memory != nullptr) munmap(memory, RoundedUp(bytes));
}

}  // namespace korax
