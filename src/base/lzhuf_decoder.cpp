#include <array>
#include <cstring>

#include "base/lzhuf_codec.h"
#include "base/lzhuf_symbol_decode.h"
#include "base/lzhuf_tree.h"

namespace zorv::base {
namespace {

using namespace lzhuf;

// Stream bits, most significant first, in a 64-bit register that is topped
// up from the current block as far as it goes. The next block is asked for
// only when a step finds 8 bits or fewer in hand and the block used up, so
// the blocks are asked for exactly when a 16-bit buffer refilled a byte at a
// time would ask for their first byte. Bytes past the end of the stream read
// as 0.
class BitInput {
 public:
  explicit BitInput(CodecReader& reader) : reader_(reader) {}

  int TakeBit() {
    Ready();
    const int bit = static_cast<int>(bits_ >> 63);
    bits_ <<= 1;
    --count_;
    return bit;
  }

  int TakeByte() {
    Ready();
    const int value = static_cast<int>(bits_ >> 56);
    bits_ <<= 8;
    count_ -= 8;
    return value;
  }

  // True when `n` bits can be taken now as n TakeBit() calls would take
  // them: every one of those steps would find more than 8 bits in hand, so
  // none would ask for a block. Tops up from the current block first.
  bool Holds(int n) {
    if (count_ < n + 8) TopUp();
    return count_ >= n + 8;
  }
  // The next `n` bits (1 to 16) without taking them.
  [[nodiscard]] unsigned Peek(int n) const { return static_cast<unsigned>(bits_ >> (kRegisterBits - n)); }
  void Skip(int n) {
    bits_ <<= n;
    count_ -= n;
  }

  [[nodiscard]] bool overrun() const { return endReports_ > kLzhufOverrunLimit; }

 private:
  static constexpr int kRegisterBits = 64;

  // Every step needs 9 bits or more in hand.
  void Ready() {
    if (count_ <= 8) Fill();
  }

  void Fill() {
    while (count_ <= 8) {
      if (next_ == end_ && !NextBlock()) {
        Push(0);
        continue;
      }
      TopUp();
    }
  }

  // Moves bytes of the current block into the register while they fit;
  // with eight bytes or more left in the block, in one step. The bits below
  // the bytes counted are then those of the bytes that follow in the block,
  // so moving those bytes in later changes nothing.
  void TopUp() {
    if (end_ - next_ >= 8) {
      std::uint64_t word = 0;
      for (int i = 0; i < 8; ++i) word = word << 8 | next_[i];
      bits_ |= word >> count_;
      const int take = (kRegisterBits - count_) / 8;
      next_ += take;
      count_ += 8 * take;
      return;
    }
    while (count_ <= kRegisterBits - 8 && next_ != end_) Push(*next_++);
  }

  // Asks for the next block; false when none came, counting an end report.
  // Once the stream is known to be damaged the reader is not asked again.
  bool NextBlock() {
    if (overrun()) return false;
    const std::span<const std::uint8_t> block = reader_.NextBlock();
    if (block.empty()) {
      ++endReports_;
      return false;
    }
    next_ = block.data();
    end_ = next_ + block.size();
    return true;
  }

  void Push(std::uint8_t byte) {
    bits_ |= std::uint64_t{byte} << (kRegisterBits - 8 - count_);
    count_ += 8;
  }

  CodecReader& reader_;
  // The bits in hand at the top; below them zeros or the bits of the bytes
  // that follow in the current block.
  std::uint64_t bits_ = 0;
  int count_ = 0;
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  int endReports_ = 0;
};

// The sliding window, which is also the output buffer: the bytes written
// since the last hand-over go to the writer when the ring wraps and at the
// end.
class Window {
 public:
  explicit Window(CodecWriter& writer) : writer_(writer) {
    for (int i = 0; i < kFirstPosition; ++i) bytes_[i] = kInitialFill;
  }

  void Put(std::uint8_t byte) {
    bytes_[r_] = byte;
    r_ = (r_ + 1) & kWindowMask;
    if (r_ == 0) HandOver(kWindowSize);
  }

  // Copies `count` bytes that start `distance` + 1 bytes back as if one at
  // a time, so that a copy may overlap the bytes it writes. A copy that
  // neither wraps the ring nor reads a byte it writes moves in one piece.
  void CopyMatch(int distance, int count) {
    const int start = (r_ - distance - 1) & kWindowMask;
    const bool inOnePiece = start + count <= kWindowSize && r_ + count < kWindowSize &&
                            (start > r_ || r_ - start >= count);
    if (inOnePiece) {
      std::memmove(&bytes_[r_], &bytes_[start], static_cast<std::size_t>(count));
      r_ += count;
      return;
    }
    for (int k = 0; k < count; ++k) Put(bytes_[(start + k) & kWindowMask]);
  }

  void Finish() { HandOver(r_); }

 private:
  void HandOver(int end) {
    if (end > pending_) writer_.Write(std::span(bytes_).subspan(pending_, end - pending_));
    pending_ = end & kWindowMask;
  }

  CodecWriter& writer_;
  // Positions past the initial spaces are never read by a well-formed
  // stream before they are written; they start as 0.
  std::array<std::uint8_t, kWindowSize> bytes_{};
  int r_ = kFirstPosition;
  int pending_ = kFirstPosition;  // the first position not yet handed over
};

}  // namespace

LzhufOutcome LzhufDecode(std::int32_t length, CodecReader& reader, CodecWriter& writer) {
  BitInput in(reader);
  AdaptiveHuffmanTree tree;
  Window window(writer);
  std::int64_t produced = 0;
  LzhufOutcome outcome = LzhufOutcome::kComplete;
  while (produced < length) {
    if (in.overrun()) {
      outcome = LzhufOutcome::kStreamTooShort;
      break;
    }
    const int symbol = DecodeSymbolByPrefix(tree, in);
    if (symbol < kLiteralSymbols) {
      window.Put(static_cast<std::uint8_t>(symbol));
      ++produced;
      continue;
    }
    const int count = symbol - kMatchSymbolBias;
    window.CopyMatch(DecodePosition(in), count);
    produced += count;
  }
  window.Finish();
  return outcome;
}

}  // namespace zorv::base
