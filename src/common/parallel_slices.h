// Work cut into slices that run at once: slice 0 on the calling thread, the
// others on threads of their own. A slice whose thread cannot be started runs
// on the calling thread after slice 0, so the work is done either way.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace zorv::common {

// The half-open range of items [first, second) of slice `slice` when `items`
// are cut into `slices` slices of nearly equal size.
inline std::pair<std::size_t, std::size_t> SliceRange(std::size_t items, std::size_t slices,
                                                     std::size_t slice) {
  return {items * slice / slices, items * (slice + 1) / slices};
}

// Starts `body` on a thread of its own, into `*thread`; false when it
// cannot (Process::StartThread, passed down to the layers below it).
using ThreadStart = std::function<bool(std::function<void()> body, std::thread* thread)>;

// Runs `work(slice)` for every slice in [0, slices) and returns when all have
// finished; the slices after the first on threads `start` starts, all of them
// here without one.
template <class Work>
void RunInSlices(std::size_t slices, const Work& work, const ThreadStart& start) {
  std::vector<std::thread> threads;
  std::vector<std::size_t> leftOver;
  for (std::size_t slice = 1; slice < slices; ++slice) {
    std::thread thread;
    if (start && start([&work, slice] { work(slice); }, &thread)) {
      threads.push_back(std::move(thread));
    } else {
      leftOver.push_back(slice);
    }
  }
  if (slices > 0) work(0);
  for (const std::size_t slice : leftOver) work(slice);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace zorv::common
