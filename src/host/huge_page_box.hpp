// One object in memory of its own that the kernel may back with huge pages. The state the
// program touches on every pass, put in one such box, needs one entry of the processor's
// address translation buffers instead of one for each of its pages; after a sleep, when those
// entries are gone, every page costs a walk of the page tables before an answer is shown.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace korax {

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Memory of at least `bytes`, aligned to and rounded up to kHugePageBytes, with huge pages
// asked for; nullptr when the memory cannot be mapped.
void* MapHugePageMemory(std::size_t bytes);
void UnmapHugePageMemory(void* memory, std::size_t bytes);

template <typename T>
class HugePageBox {
 public:
  template <typename... Args>
  explicit HugePageBox(Args&&... args) {
    void* memory = MapHugePageMemory(sizeof(T));
    mapped_ = memory != nullptr;
    // Without a mapping the object lives on the heap: slower after a sleep, nothing else.
    if (!mapped_) memory = ::operator new (sizeof(T), std::align_val_t{alignof(T)});
    try {
      object_ = new (memory) T(std::forward<Args>(args)...);
    } catch (...) {
      Release(memory);
      throw;
    }
  }
  ~HugePageBox() {
    object_->~T();
    Release(object_);
  }
  HugePageBox(const HugePageBox&) = delete;
  HugePageBox& operator=(const HugePageBox&) = delete;

  T& operator*() const { return *object_; }
  T* operator->() const { return object_; }
  bool mapped() const { return mapped_; }

 private:
  void Release(void* memory) {
    if (mapped_) {
      UnmapHugePageMemory(memory, sizeof(T));
    } else {
      ::operator delete (memory, std::align_val_t{alignof(T)});
    }
  }

  T* object_ = nullptr;
  bool mapped_ = false;
};

}  // namespace korax
