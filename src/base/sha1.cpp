#include "base/sha1.h"

#include <algorithm>

namespace zorv::base {
namespace {

constexpr std::array<std::uint32_t, 5> kInitialState = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu,
                                                        0x10325476u, 0xC3D2E1F0u};
// One constant per group of twenty rounds.
constexpr std::array<std::uint32_t, 4> kRoundConstants = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu,
                                                          0xCA62C1D6u};
constexpr std::size_t kBlockSize = 64;
constexpr std::size_t kLengthFieldSize = 8;

std::uint32_t RotateLeft(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

std::uint32_t RoundFunction(int round, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  switch (round / 20) {
    case 0: return (b & c) | (~b & d);
    case 2: return (b & c) | (b & d) | (c & d);
    default: return b ^ c ^ d;
  }
}

}  // namespace

Sha1::Sha1() : state_(kInitialState) {}

void Sha1::Compress(const std::uint8_t* block) {
  std::array<std::uint32_t, 80> w{};
  for (int t = 0; t < 16; ++t) {
    w[t] = (std::uint32_t{block[4 * t]} << 24) | (std::uint32_t{block[4 * t + 1]} << 16) |
           (std::uint32_t{block[4 * t + 2]} << 8) | std::uint32_t{block[4 * t + 3]};
  }
  for (int t = 16; t < 80; ++t) w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

  auto [a, b, c, d, e] = state_;
  for (int t = 0; t < 80; ++t) {
    const std::uint32_t temp =
        RotateLeft(a, 5) + RoundFunction(t, b, c, d) + e + w[t] + kRoundConstants[t / 20];
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = temp;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
}

void Sha1::Update(std::span<const std::uint8_t> bytes) {
  totalBytes_ += bytes.size();
  while (!bytes.empty()) {
    const std::size_t take = std::min(kBlockSize - blockFill_, bytes.size());
    std::copy_n(bytes.begin(), take, block_.begin() + static_cast<std::ptrdiff_t>(blockFill_));
    blockFill_ += take;
    bytes = bytes.subspan(take);
    if (blockFill_ == kBlockSize) {
      Compress(block_.data());
      blockFill_ = 0;
    }
  }
}

Sha1Digest Sha1::Finish() {
  const std::uint64_t bitCount = totalBytes_ * 8;
  const std::uint8_t marker = 0x80;
  Update({&marker, 1});
  const std::uint8_t zero = 0;
  while (blockFill_ != kBlockSize - kLengthFieldSize) Update({&zero, 1});
  std::array<std::uint8_t, kLengthFieldSize> length{};
  for (std::size_t i = 0; i < kLengthFieldSize; ++i) {
    length[i] = static_cast<std::uint8_t>(bitCount >> (8 * (kLengthFieldSize - 1 - i)));
  }
  Update(length);
  Sha1Digest digest{};
  for (std::size_t i = 0; i < kSha1DigestSize; ++i) {
    digest[i] = static_cast<std::uint8_t>(state_[i / 4] >> (24 - 8 * (i % 4)));
  }
  return digest;
}

}  // namespace zorv::base
