// A codec reader over bytes in memory and a writer that collects the
// decoded bytes: for the base builder, which decodes whole files in memory,
// and for tests, fuzzing and benchmarks of the decoder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "base/lzhuf_codec.h"

namespace zorv::base {

class MemoryCodecReader final : public CodecReader {
 public:
  // Delivers `bytes` (which must outlive the reader) in blocks of
  // `blockSize` bytes, the last one shorter, then empty blocks.
  explicit MemoryCodecReader(std::span<const std::uint8_t> bytes,
                             std::size_t blockSize = std::numeric_limits<std::size_t>::max())
      : bytes_(bytes), blockSize_(blockSize) {}

  std::span<const std::uint8_t> NextBlock() override {
    ++requests_;
    const std::span<const std::uint8_t> block =
        bytes_.subspan(next_, std::min(blockSize_, bytes_.size() - next_));
    next_ += block.size();
    return block;
  }
  // How often the decoder asked for a block, also past the end.
  [[nodiscard]] std::int64_t requests() const { return requests_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t blockSize_;
  std::size_t next_ = 0;
  std::int64_t requests_ = 0;
};

class MemoryCodecWriter final : public CodecWriter {
 public:
  explicit MemoryCodecWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void Write(std::span<const std::uint8_t> bytes) override {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }
  void Flush() override {}

 private:
  std::vector<std::uint8_t>& out_;
};

}  // namespace zorv::base
