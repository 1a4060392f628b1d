// The straightforward forms of the loader's codec and digest: an LZHUF
// decoder that asks its reader for one byte per call, keeps 16 bits in hand,
// keeps its own textbook tree and hands its writer one byte per call, and a
// SHA-1 that runs its eighty
// rounds in one loop. The tests check the loader's codec against them; the
// benchmarks measure it against them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/lzhuf_codec.h"
#include "base/lzhuf_params.h"
#include "base/sha1.h"

namespace zorv::base::classic {

// Delivers the stream a byte per call, counting the calls.
class ByteReader {
 public:
  static constexpr int kEndOfInput = -1;
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  virtual ~ByteReader() = default;
  // The next byte, or kEndOfInput past the end.
  virtual int ReadByte();
  [[nodiscard]] std::int64_t requests() const { return requests_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t next_ = 0;
  std::int64_t requests_ = 0;
};

// Collects the decoded bytes a byte per call.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  virtual ~ByteWriter() = default;
  virtual void WriteByte(std::uint8_t byte);

 private:
  std::vector<std::uint8_t>& out_;
};

// The adaptive Huffman tree in its textbook form: a linear search for the
// node to exchange with, a rebuild that inserts each new node by shifting
// the ones above it, and a walk from the root one bit per level.
class HuffmanTree {
 public:
  HuffmanTree();
  void Update(int symbol);
  [[nodiscard]] int Child(int node) const { return child_[node]; }
  [[nodiscard]] int Parent(int entry) const { return parent_[entry]; }
  [[nodiscard]] int Frequency(int node) const { return frequency_[node]; }

 private:
  void Rebuild();

  std::array<std::uint16_t, lzhuf::kNodeCount + 1> frequency_{};
  std::array<std::uint16_t, lzhuf::kNodeCount> child_{};
  std::array<std::uint16_t, lzhuf::kNodeCount + lzhuf::kSymbolCount> parent_{};
};

// Decodes as LzhufDecode does, with the same outcome and the same bytes,
// through its own HuffmanTree.
LzhufOutcome Decode(std::int32_t length, ByteReader& reader, ByteWriter& writer);

// The digest of `bytes`, taken a byte at a time through a block buffer.
Sha1Digest Sha1Of(std::span<const std::uint8_t> bytes);

}  // namespace zorv::base::classic
