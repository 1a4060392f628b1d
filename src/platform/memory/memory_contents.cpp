#include "platform/memory/memory_contents.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace zorv::platform {

namespace {

std::uint64_t EndOf(const std::pair<const std::uint64_t, std::string>& run) {
  return run.first + run.second.size();
}

}  // namespace

void MemoryContents::Resize(std::uint64_t size) {
  if (size < size_) {
    runs_.erase(runs_.lower_bound(size), runs_.end());
    if (!runs_.empty()) {
      auto& last = *std::prev(runs_.end());
      if (EndOf(last) > size) last.second.resize(static_cast<std::size_t>(size - last.first));
    }
  }
  size_ = size;
}

void MemoryContents::Write(std::uint64_t offset, std::string_view bytes) {
  if (bytes.empty()) return;
  const std::uint64_t end = offset + bytes.size();
  // The first run that overlaps or touches [offset, end].
  auto first = runs_.upper_bound(offset);
  if (first != runs_.begin() && EndOf(*std::prev(first)) >= offset) --first;
  auto last = first;
  std::uint64_t joinedEnd = end;
  while (last != runs_.end() && last->first <= end) {
    joinedEnd = std::max(joinedEnd, EndOf(*last));
    ++last;
  }
  // One run from the earliest start to the latest end takes the runs
  // between and then the new bytes. A run that starts at or before `offset`
  // grows in place, so writing a file from start to end copies nothing.
  std::string joined;
  std::uint64_t start = offset;
  if (first != last && first->first <= offset) {
    start = first->first;
    joined = std::move(first->second);
    ++first;
  }
  joined.resize(static_cast<std::size_t>(joinedEnd - start));
  for (auto run = first; run != last; ++run) {
    std::copy(run->second.begin(), run->second.end(),
              joined.begin() + static_cast<std::ptrdiff_t>(run->first - start));
  }
  std::copy(bytes.begin(), bytes.end(), joined.begin() + static_cast<std::ptrdiff_t>(offset - start));
  runs_.erase(runs_.lower_bound(start), last);
  runs_.emplace(start, std::move(joined));
  size_ = std::max(size_, end);
}

std::size_t MemoryContents::Read(std::uint64_t offset, void* buffer, std::size_t length) const {
  if (offset >= size_) return 0;
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - offset));
  auto* out = static_cast<char*>(buffer);
  std::memset(out, 0, count);
  const std::uint64_t end = offset + count;
  auto run = runs_.upper_bound(offset);
  if (run != runs_.begin()) --run;
  for (; run != runs_.end() && run->first < end; ++run) {
    const std::uint64_t from = std::max(offset, run->first);
    const std::uint64_t to = std::min(end, EndOf(*run));
    if (from >= to) continue;
    std::memcpy(out + (from - offset), run->second.data() + (from - run->first),
                static_cast<std::size_t>(to - from));
  }
  return count;
}

}  // namespace zorv::platform
