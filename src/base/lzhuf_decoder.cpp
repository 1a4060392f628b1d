#include <array>

#include "base/lzhuf_codec.h"
#include "base/lzhuf_position_code.h"
#include "base/lzhuf_tree.h"

namespace zorv::base {
namespace {

using namespace lzhuf;

// A 16-bit buffer consumed from the top, refilled a byte at a time while it
// holds 8 bits or fewer. Bytes past the end of the stream read as 0.
class BitInput {
 public:
  explicit BitInput(CodecReader& reader) : reader_(reader) {}

  int TakeBit() {
    Fill();
    const int bit = buffer_ >> 15;
    buffer_ = static_cast<std::uint16_t>(buffer_ << 1);
    --count_;
    return bit;
  }

  int TakeByte() {
    Fill();
    const int value = buffer_ >> 8;
    buffer_ = static_cast<std::uint16_t>(buffer_ << 8);
    count_ = static_cast<std::uint8_t>(count_ - 8);
    return value;
  }

  [[nodiscard]] bool overrun() const { return endReports_ > kLzhufOverrunLimit; }

 private:
  // Once the stream is known to be damaged the reader is not asked again.
  void Fill() {
    while (count_ <= 8) {
      int b = overrun() ? CodecReader::kEndOfInput : reader_.ReadByte();
      if (b == CodecReader::kEndOfInput) {
        if (!overrun()) ++endReports_;
        b = 0;
      }
      buffer_ = static_cast<std::uint16_t>(buffer_ | (b << (8 - count_)));
      count_ = static_cast<std::uint8_t>(count_ + 8);
    }
  }

  CodecReader& reader_;
  std::uint16_t buffer_ = 0;
  std::uint8_t count_ = 0;
  int endReports_ = 0;
};

int DecodeSymbol(AdaptiveHuffmanTree& tree, BitInput& in) {
  int x = tree.Child(kRoot);
  while (x < kLeafBase) x = tree.Child(x + in.TakeBit());
  const int symbol = x - kLeafBase;
  tree.Update(symbol);
  return symbol;
}

int DecodePosition(BitInput& in) {
  int bits = in.TakeByte();
  const int upper = kPositionDecode.value[bits];
  const int length = kPositionDecode.length[bits];
  for (int n = length - 2; n > 0; --n) bits = 2 * bits + in.TakeBit();
  return (upper << kPositionLowBits) | (bits & (kPositionValues - 1));
}

}  // namespace

LzhufOutcome LzhufDecode(std::int32_t length, CodecReader& reader, CodecWriter& writer) {
  BitInput in(reader);
  AdaptiveHuffmanTree tree;
  // Positions past the initial spaces are never read by a well-formed stream
  // before they are written; they start as 0.
  std::array<std::uint8_t, kWindowSize> window{};
  for (int i = 0; i < kFirstPosition; ++i) window[i] = kInitialFill;
  int r = kFirstPosition;
  std::int64_t produced = 0;

  auto output = [&](std::uint8_t byte) {
    writer.WriteByte(byte);
    window[r] = byte;
    r = (r + 1) & kWindowMask;
    ++produced;
  };

  while (produced < length) {
    if (in.overrun()) return LzhufOutcome::kStreamTooShort;
    const int symbol = DecodeSymbol(tree, in);
    if (symbol < kLiteralSymbols) {
      output(static_cast<std::uint8_t>(symbol));
      continue;
    }
    const int start = (r - DecodePosition(in) - 1) & kWindowMask;
    const int count = symbol - kMatchSymbolBias;
    for (int k = 0; k < count; ++k) output(window[(start + k) & kWindowMask]);
  }
  return LzhufOutcome::kComplete;
}

}  // namespace zorv::base
