// The bytes of one file in memory, stored sparsely: runs of stored bytes
// inside a declared size, every byte outside a run reading as zero. A file
// of many gigabytes costs only the runs written into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace zorv::platform {

class MemoryContents {
 public:
  [[nodiscard]] std::uint64_t size() const { return size_; }
  // Cuts the file to `size` bytes or extends it with zeros.
  void Resize(std::uint64_t size);
  // Stores `bytes` at `offset`, extending the file when they end past it.
  void Write(std::uint64_t offset, std::string_view bytes);
  // Copies up to `length` bytes from `offset` into `buffer`; returns how
  // many there were (0 at or past the end).
  std::size_t Read(std::uint64_t offset, void* buffer, std::size_t length) const;

 private:
  std::uint64_t size_ = 0;
  // Start offset -> stored bytes. Runs neither overlap nor touch (a write
  // next to a run joins it) and lie inside size_.
  std::map<std::uint64_t, std::string> runs_;
};

}  // namespace zorv::platform
