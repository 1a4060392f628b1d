// Waiting by spinning for what another thread is about to do: cheaper than
// sleeping in the kernel and being woken by a system call when the wait is
// a few microseconds, as between two files of a walk.
#pragma once

#include <atomic>
#include <chrono>

namespace zorv::common {

// Tells the processor that this thread spins, waiting for another: it
// saves power and frees the core's resources for the thread that shares it.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

// Spins until `ready()` holds or `longest` has passed; returns ready().
template <typename Ready>
bool SpinUntil(Ready ready, std::chrono::microseconds longest) {
  // The clock is looked at once in this many spins.
  constexpr int kSpinsPerClockLook = 64;
  const auto until = std::chrono::steady_clock::now() + longest;
  for (int spins = 1;; ++spins) {
    if (ready()) return true;
    CpuRelax();
    if (spins % kSpinsPerClockLook == 0 && std::chrono::steady_clock::now() >= until) {
      return ready();
    }
  }
}

}  // namespace zorv::common
