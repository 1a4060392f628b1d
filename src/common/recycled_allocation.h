// Memory for objects of one class that are made and dropped at a high rate,
// about one at a time on each thread (a file opened, read and closed for
// every file of a walk): the block an object leaves is kept by the thread
// that drops it, for the next object of the class made there, so that a
// steady run allocates nothing for them. A class takes it by deriving from
// RecycledAllocation<itself>; objects of classes derived further are
// allocated as usual.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace zorv::common {

template <typename T>
class RecycledAllocation {
 public:
  static void* operator new(std::size_t size) {
    if (size == sizeof(T) && Spare().block != nullptr) return std::exchange(Spare().block, nullptr);
    return ::operator new(size);
  }
  static void operator delete(void* block, std::size_t size) {
    if (size == sizeof(T) && Spare().block == nullptr) {
      Spare().block = block;
      return;
    }
    ::operator delete(block);
  }

 private:
  // The thread's spare block, freed when the thread ends.
  struct SpareBlock {
    void* block = nullptr;
    SpareBlock() = default;
    SpareBlock(const SpareBlock&) = delete;
    SpareBlock& operator=(const SpareBlock&) = delete;
    ~SpareBlock() { ::operator delete(block); }
  };
  static SpareBlock& Spare() {
    thread_local SpareBlock spare;
    return spare;
  }
};

}  // namespace zorv::common
