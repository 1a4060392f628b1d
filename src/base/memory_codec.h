// A codec reader over bytes in memory and a writer that collects the
// decoded bytes: for the base builder, which decodes whole files in memory,
// and for tests, fuzzing and benchmarks of the decoder.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/lzhuf_codec.h"

namespace zorv::base {

class MemoryCodecReader final : public CodecReader {
 public:
  // `bytes` must outlive the reader.
  explicit MemoryCodecReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  int ReadByte() override {
    ++requests_;
    return next_ < bytes_.size() ? bytes_[next_++] : kEndOfInput;
  }
  // How often the decoder asked for a byte, also past the end.
  [[nodiscard]] std::int64_t requests() const { return requests_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t next_ = 0;
  std::int64_t requests_ = 0;
};

class MemoryCodecWriter final : public CodecWriter {
 public:
  explicit MemoryCodecWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void WriteByte(std::uint8_t byte) override { out_.push_back(byte); }
  void Flush() override {}

 private:
  std::vector<std::uint8_t>& out_;
};

}  // namespace zorv::base
