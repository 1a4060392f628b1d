// A lock for critical sections of a few hundred nanoseconds that several
// threads enter at a high rate: a waiter spins a little and then yields,
// instead of going to sleep in the kernel and being woken by a system call,
// which costs more than the section itself. Usable with std::lock_guard.
#pragma once

#include <atomic>
#include <thread>

namespace zorv::common {

class SpinLock {
 public:
  void lock() {
    for (int tries = 0; locked_.test_and_set(std::memory_order_acquire); ++tries) {
      if (tries >= kSpinsBeforeYield) std::this_thread::yield();
    }
  }
  void unlock() { locked_.clear(std::memory_order_release); }

 private:
  static constexpr int kSpinsBeforeYield = 64;
  std::atomic_flag locked_ = ATOMIC_FLAG_INIT;
};

}  // namespace zorv::common
