// Work cut into parts that run at once: part 0 on the calling thread, the
// others on threads of their own. A part whose thread cannot be started runs
// on the calling thread after part 0, so the work is done either way.
#pragma once

#include <cstddef>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace zorv::common {

// The half-open range of items [first, second) of part `part` when `items`
// are cut into `parts` parts of nearly equal size.
inline std::pair<std::size_t, std::size_t> PartRange(std::size_t items, std::size_t parts,
                                                     std::size_t part) {
  return {items * part / parts, items * (part + 1) / parts};
}

// Runs `work(part)` for every part in [0, parts) and returns when all have
// finished.
template <class Work>
void RunInParts(std::size_t parts, const Work& work) {
  std::vector<std::thread> threads;
  std::vector<std::size_t> leftOver;
  for (std::size_t part = 1; part < parts; ++part) {
    try {
      threads.emplace_back([&work, part] { work(part); });
    } catch (const std::system_error&) {
      leftOver.push_back(part);
    }
  }
  if (parts > 0) work(0);
  for (const std::size_t part : leftOver) work(part);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace zorv::common
