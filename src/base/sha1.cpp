/*
 * Hashes a byte stream that arrives in pieces of any size. Update tops up a partly filled block
 * first, then compresses whole blocks straight from the input and buffers the remainder. Finish
 * feeds its padding through Update as well, so the buffer, the state and the byte count are
 * handled in one place. Compress forwards to one of two block functions with the same signature,
 * and the portable one is defined here.
 */
#include "base/sha1.h"

#include <algorithm>

#include "base/sha1_compress.h"

namespace zorv::base {
namespace sha1 {
namespace {

// One constant per group of twenty rounds.
constexpr std::array<std::uint32_t, 4> kRoundConstants = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu,
                                                          0xCA62C1D6u};
constexpr std::size_t kBlockSize = 64;
constexpr std::size_t kLengthFieldSize = 8;
constexpr int kRoundsPerGroup = 20;

// n must lie between 1 and 31, since 0 would shift a 32-bit value by 32, which is undefined.
constexpr std::uint32_t RotateLeft(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

// The round functions of the four groups.
constexpr std::uint32_t Choose(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  // Takes the bit of c where b has a 1 and the bit of d where it has a 0.
  return d ^ (b & (c ^ d));
}
constexpr std::uint32_t Parity(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return b ^ c ^ d;
}
constexpr std::uint32_t Majority(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return (b & c) | (d & (b | c));
}

std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// The message schedule, kept as the last sixteen words.
class Schedule {
 public:
  explicit Schedule(const std::uint8_t* block) {
    for (int t = 0; t < 16; ++t) w_[t] = Be32(block + 4 * t);
  }
  // Word t; words from 16 on are made in order, each replacing the word
  // sixteen places before it.
  std::uint32_t operator()(int t) {
    if (t < 16) return w_[t];
    std::uint32_t& slot = w_[t & 15];
    // Before the assignment, slot still holds word t - 16, so it serves as the fourth input. For t
    // = 16 the inputs are slots 13, 8, 2 and 0, and slot 0 is overwritten. Asking twice for the
    // same t, or skipping one, would corrupt later words.
    slot = RotateLeft(w_[(t - 3) & 15] ^ w_[(t - 8) & 15] ^ w_[(t - 14) & 15] ^ slot, 1);
    return slot;
  }

 private:
  std::array<std::uint32_t, 16> w_;
};

// One group of twenty rounds. Five rounds at a time, with the roles of the
// five working words passed on by rotating the arguments instead of moving
// the words.
template <std::uint32_t (*F)(std::uint32_t, std::uint32_t, std::uint32_t)>
void RoundGroup(int group, Schedule& w, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c,
                std::uint32_t& d, std::uint32_t& e) {
  const std::uint32_t k = kRoundConstants[static_cast<std::size_t>(group)];
  auto round = [k](std::uint32_t a, std::uint32_t& b, std::uint32_t c, std::uint32_t d,
                   std::uint32_t& e, std::uint32_t word) {
    e += RotateLeft(a, 5) + F(b, c, d) + k + word;
    b = RotateLeft(b, 30);
  };
  // After five rounds each word is back in its own role, and twenty is a multiple of five, so the
  // next group can start with the same argument order.
  for (int t = group * kRoundsPerGroup; t < (group + 1) * kRoundsPerGroup; t += 5) {
    round(a, b, c, d, e, w(t));
    round(e, a, b, c, d, w(t + 1));
    round(d, e, a, b, c, w(t + 2));
    round(c, d, e, a, b, w(t + 3));
    round(b, c, d, e, a, w(t + 4));
  }
}

}  // namespace

void CompressPortable(State& state, const std::uint8_t* blocks, std::size_t count) {
  for (std::size_t n = 0; n < count; ++n, blocks += kBlockSize) {
    Schedule w(blocks);
    // The binding copies the state, so the old values are still there to be added to after the
    // last group.
    auto [a, b, c, d, e] = state;
    RoundGroup<Choose>(0, w, a, b, c, d, e);
    RoundGroup<Parity>(1, w, a, b, c, d, e);
    RoundGroup<Majority>(2, w, a, b, c, d, e);
    RoundGroup<Parity>(3, w, a, b, c, d, e);
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
  }
}

}  // namespace sha1

namespace {
using CompressFunction = void (*)(sha1::State&, const std::uint8_t*, std::size_t);
// Chosen once, at the first digest.
CompressFunction ChooseCompress() {
  return sha1::HasShaInstructions() ? sha1::CompressWithShaInstructions : sha1::CompressPortable;
}
}  // namespace

Sha1::Sha1() : state_(sha1::kInitialState) {}

void Sha1::Compress(const std::uint8_t* blocks, std::size_t count) {
  static const CompressFunction compress = ChooseCompress();
  compress(state_, blocks, count);
}

void Sha1::Update(std::span<const std::uint8_t> bytes) {
  using sha1::kBlockSize;
  totalBytes_ += bytes.size();
  if (blockFill_ > 0) {
    const std::size_t take = std::min(kBlockSize - blockFill_, bytes.size());
    std::copy_n(bytes.begin(), take, block_.begin() + static_cast<std::ptrdiff_t>(blockFill_));
    blockFill_ += take;
    bytes = bytes.subspan(take);
    // Still short of a block, so everything was consumed. With 60 bytes buffered and 10 given, 4
    // complete the block and 6 go on below.
    if (blockFill_ < kBlockSize) return;
    Compress(block_.data(), 1);
    blockFill_ = 0;
  }
  // Whole blocks straight from the input.
  const std::size_t whole = bytes.size() / kBlockSize;
  Compress(bytes.data(), whole);
  bytes = bytes.subspan(whole * kBlockSize);
  std::copy(bytes.begin(), bytes.end(), block_.begin());
  blockFill_ = bytes.size();
}

Sha1Digest Sha1::Finish() {
  using sha1::kBlockSize;
  using sha1::kLengthFieldSize;
  // Taken before the padding, because Update counts padding bytes in totalBytes_ too.
  const std::uint64_t bitCount = totalBytes_ * 8;
  const std::uint8_t marker = 0x80;
  Update({&marker, 1});
  // Zeros run until 8 bytes remain in a block. A 3-byte message needs 52; a 60-byte one needs 3 to
  // finish its block and 56 in the next.
  const std::uint8_t zero = 0;
  while (blockFill_ != kBlockSize - kLengthFieldSize) Update({&zero, 1});
  std::array<std::uint8_t, kLengthFieldSize> length{};
  for (std::size_t i = 0; i < kLengthFieldSize; ++i) {
    length[i] = static_cast<std::uint8_t>(bitCount >> (8 * (kLengthFieldSize - 1 - i)));
  }
  Update(length);
  Sha1Digest digest{};
  for (std::size_t i = 0; i < kSha1DigestSize; ++i) {
    // Each state word goes out high byte first: byte 5 is state_[1] shifted right by 16.
    digest[i] = static_cast<std::uint8_t>(state_[i / 4] >> (24 - 8 * (i % 4)));
  }
  return digest;
}

}  // namespace zorv::base
