// Codec reader and writer over memory, for tests of the LZHUF decoder.
#pragma once

#include <cstdint>
#include <vector>

#include "base/lzhuf_codec.h"

namespace zorv::base {

class MemoryCodecReader final : public CodecReader {
 public:
  explicit MemoryCodecReader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  int ReadByte() override {
    // Counted before the end check, so calls past the end count too: five calls on a three-byte
    // vector leave requests() at 5.
    ++requests_;
    // At the end next_ stops moving, so each later call gives kEndOfInput again; an empty vector
    // gives it from the first call.
    return next_ < bytes_.size() ? bytes_[next_++] : kEndOfInput;
  }
  [[nodiscard]] int requests() const { return requests_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t next_ = 0;
  int requests_ = 0;
};

class MemoryCodecWriter final : public CodecWriter {
 public:
  void WriteByte(std::uint8_t byte) override { bytes_.push_back(byte); }
  void Flush() override {}
  [[nodiscard]] const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Decodes `stream` with `length` into `*out`.
inline LzhufOutcome DecodeBytes(const std::vector<std::uint8_t>& stream, std::int32_t length,
                                std::vector<std::uint8_t>* out) {
  MemoryCodecReader reader(stream);
  MemoryCodecWriter writer;
  // The bytes written so far are handed over whatever the outcome, and they replace the old
  // contents of `*out`.
  const LzhufOutcome outcome = LzhufDecode(length, reader, writer);
  *out = writer.bytes();
  return outcome;
}

}  // namespace zorv::base
