/*
 * Decodes LZHUF streams and computes SHA-1 digests one byte at a time, with plain loops. Decode
 * pulls bits through BitInput, walks the adaptive HuffmanTree from the root to a leaf, and turns
 * the symbol into one literal byte or a copy from the sliding window. The tree must be updated
 * after each symbol, since the next code depends on the changed shape. Sha1Of is independent of
 * the decoder and feeds padded 64-byte blocks to Compress.
 */
#include "classic_codec.h"

#include <algorithm>

#include "base/lzhuf_symbol_decode.h"
#include "base/sha1_compress.h"

namespace zorv::base::classic {

// Requests past the end are counted too, while the read position stays at the end.
int ByteReader::ReadByte() {
  ++requests_;
  return next_ < bytes_.size() ? bytes_[next_++] : kEndOfInput;
}

void ByteWriter::WriteByte(std::uint8_t byte) { out_.push_back(byte); }

namespace {

using namespace lzhuf;

// 16 bits in hand, topped up a byte at a time before each step that finds
// 8 or fewer.
class BitInput {
 public:
  explicit BitInput(ByteReader& reader) : reader_(reader) {}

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
  void Fill() {
    // Topping up until more than 8 bits are held lets TakeByte and TakeBit run without a further
    // check. With 3 bits in hand the new byte is shifted left by 5, right behind them, which makes
    // 11.
    while (count_ <= 8) {
      // Once the limit is exceeded the reader is not asked again. Zero bytes stand in, so a symbol
      // already begun can still be finished before Decode notices.
      int b = overrun() ? ByteReader::kEndOfInput : reader_.ReadByte();
      if (b == ByteReader::kEndOfInput) {
        if (!overrun()) ++endReports_;
        b = 0;
      }
      buffer_ = static_cast<std::uint16_t>(buffer_ | (b << (8 - count_)));
      count_ = static_cast<std::uint8_t>(count_ + 8);
    }
  }

  ByteReader& reader_;
  std::uint16_t buffer_ = 0;
  std::uint8_t count_ = 0;
  int endReports_ = 0;
};

}  // namespace

// Leaves come first, then their parents in pairs, so frequencies never fall from one index to the
// next. Siblings are neighbours, so child_ stores only the first of the two; a value of kLeafBase
// or more marks a leaf.
HuffmanTree::HuffmanTree() {
  for (int s = 0; s < kSymbolCount; ++s) {
    frequency_[s] = 1;
    child_[s] = static_cast<std::uint16_t>(kLeafBase + s);
    parent_[kLeafBase + s] = static_cast<std::uint16_t>(s);
  }
  for (int i = 0, j = kSymbolCount; j < kNodeCount; i += 2, ++j) {
    frequency_[j] = static_cast<std::uint16_t>(frequency_[i] + frequency_[i + 1]);
    child_[j] = static_cast<std::uint16_t>(i);
    parent_[i] = parent_[i + 1] = static_cast<std::uint16_t>(j);
  }
  // This sentinel stops the scan in Update at the root, and the root's parent of 0 ends its climb.
  frequency_[kNodeCount] = 0xFFFF;
  parent_[kRoot] = 0;
}

void HuffmanTree::Rebuild() {
  int j = 0;
  for (int i = 0; i < kNodeCount; ++i) {
    if (child_[i] >= kLeafBase) {
      // Rounding up turns 5 into 3 and keeps 1 at 1, so no leaf falls to zero. Writing in place
      // works because j never passes i.
      frequency_[j] = static_cast<std::uint16_t>((frequency_[i] + 1) / 2);
      child_[j] = child_[i];
      ++j;
    }
  }
  for (int i = 0, k = kSymbolCount; k < kNodeCount; i += 2, ++k) {
    const auto f = static_cast<std::uint16_t>(frequency_[i] + frequency_[i + 1]);
    // The new node goes behind the last one that is not more frequent. The search cannot pass the
    // node's own children, whose frequencies are no larger than their sum.
    int at = k - 1;
    while (f < frequency_[at]) --at;
    ++at;
    std::copy_backward(frequency_.begin() + at, frequency_.begin() + k, frequency_.begin() + k + 1);
    std::copy_backward(child_.begin() + at, child_.begin() + k, child_.begin() + k + 1);
    frequency_[at] = f;
    child_[at] = static_cast<std::uint16_t>(i);
  }
  for (int i = 0; i < kNodeCount; ++i) {
    const int c = child_[i];
    parent_[c] = static_cast<std::uint16_t>(i);
    // An inner child stands for a sibling pair, so both get the parent; a leaf has its own entry.
    if (c < kLeafBase) parent_[c + 1] = static_cast<std::uint16_t>(i);
  }
}

void HuffmanTree::Update(int symbol) {
  if (frequency_[kRoot] == kRebuildFrequency) Rebuild();
  int x = parent_[kLeafBase + symbol];
  do {
    const int k = ++frequency_[x];
    if (k > frequency_[x + 1]) {
      // Finds the last node still below the new count and swaps the two subtrees, which keeps the
      // order. Raising the first of 1, 1, 1, 2 swaps it with the third and gives 1, 1, 2, 2.
      int l = x + 1;
      while (k > frequency_[l + 1]) ++l;
      frequency_[x] = frequency_[l];
      frequency_[l] = static_cast<std::uint16_t>(k);
      const int i = child_[x];
      parent_[i] = static_cast<std::uint16_t>(l);
      if (i < kLeafBase) parent_[i + 1] = static_cast<std::uint16_t>(l);
      const int j = child_[l];
      child_[l] = static_cast<std::uint16_t>(i);
      parent_[j] = static_cast<std::uint16_t>(x);
      if (j < kLeafBase) parent_[j + 1] = static_cast<std::uint16_t>(x);
      child_[x] = static_cast<std::uint16_t>(j);
      // The climb goes on from the node's new place, whose parent may be a different one.
      x = l;
    }
    x = parent_[x];
  } while (x != 0);
}

LzhufOutcome Decode(std::int32_t length, ByteReader& reader, ByteWriter& writer) {
  BitInput in(reader);
  HuffmanTree tree;
  std::array<std::uint8_t, kWindowSize> window{};
  std::fill_n(window.begin(), kFirstPosition, kInitialFill);
  int r = kFirstPosition;
  std::int64_t produced = 0;
  auto output = [&](std::uint8_t byte) {
    writer.WriteByte(byte);
    window[r] = byte;
    r = (r + 1) & kWindowMask;
    ++produced;
  };
  // The length is checked only between symbols, so the last match is written whole even if it runs
  // past it. A length of 0 or less reads nothing.
  while (produced < length) {
    if (in.overrun()) return LzhufOutcome::kStreamTooShort;
    int node = tree.Child(kRoot);
    while (node < kLeafBase) node = tree.Child(node + in.TakeBit());
    const int symbol = node - kLeafBase;
    tree.Update(symbol);
    if (symbol < kLiteralSymbols) {
      output(static_cast<std::uint8_t>(symbol));
      continue;
    }
    // Position 0 means the byte written last. Copying byte by byte lets a match overlap its own
    // output: position 0 with a count of 5 repeats that byte five times.
    const int start = (r - DecodePosition(in) - 1) & kWindowMask;
    const int count = symbol - kMatchSymbolBias;
    for (int k = 0; k < count; ++k) output(window[(start + k) & kWindowMask]);
  }
  return LzhufOutcome::kComplete;
}

namespace {

constexpr std::array<std::uint32_t, 4> kRoundConstants = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu,
                                                          0xCA62C1D6u};
constexpr std::size_t kBlockSize = 64;

// Holds for n from 1 to 31, as a shift by 32 would be undefined.
std::uint32_t RotateLeft(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

std::uint32_t RoundFunction(int round, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  switch (round / 20) {
    case 0: return (b & c) | (~b & d);
    case 2: return (b & c) | (b & d) | (c & d);
    default: return b ^ c ^ d;
  }
}

void Compress(std::array<std::uint32_t, 5>& state, const std::uint8_t* block) {
  std::array<std::uint32_t, 80> w{};
  for (int t = 0; t < 16; ++t) {
    // Words are read high byte first, whatever the host's byte order.
    w[t] = (std::uint32_t{block[4 * t]} << 24) | (std::uint32_t{block[4 * t + 1]} << 16) |
           (std::uint32_t{block[4 * t + 2]} << 8) | std::uint32_t{block[4 * t + 3]};
  }
  for (int t = 16; t < 80; ++t) w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  auto [a, b, c, d, e] = state;
  for (int t = 0; t < 80; ++t) {
    const std::uint32_t temp =
        RotateLeft(a, 5) + RoundFunction(t, b, c, d) + e + w[t] + kRoundConstants[t / 20];
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = temp;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

Sha1Digest Sha1Of(std::span<const std::uint8_t> bytes) {
  std::array<std::uint32_t, 5> state = sha1::kInitialState;
  std::array<std::uint8_t, kBlockSize> block{};
  std::size_t fill = 0;
  // A full block is compressed at once, so fill is below 64 between calls.
  auto take = [&](std::uint8_t byte) {
    block[fill++] = byte;
    if (fill == kBlockSize) {
      Compress(state, block.data());
      fill = 0;
    }
  };
  for (const std::uint8_t byte : bytes) take(byte);
  // The marker bit, zeros up to the last eight bytes of a block, then the
  // length in bits.
  take(0x80);
  while (fill != kBlockSize - 8) take(0);
  // After 55 bytes the marker ends at 56 and the length fits the same block; after 56 bytes the
  // zeros run on into a second one. The eight length bytes, high byte first, then complete the
  // block, so the last take compresses it.
  const std::uint64_t bitCount = std::uint64_t{bytes.size()} * 8;
  for (int i = 7; i >= 0; --i) take(static_cast<std::uint8_t>(bitCount >> (8 * i)));
  Sha1Digest digest{};
  for (std::size_t i = 0; i < kSha1DigestSize; ++i) {
    // Byte 5 is taken from the second state word, shifted right by 16.
    digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
  }
  return digest;
}

}  // namespace zorv::base::classic
