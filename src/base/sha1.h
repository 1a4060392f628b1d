// SHA-1 (FIPS 180-1), computed incrementally over any number of blocks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zorv::base {

inline constexpr std::size_t kSha1DigestSize = 20;
using Sha1Digest = std::array<std::uint8_t, kSha1DigestSize>;

class Sha1 {
 public:
  Sha1();
  void Update(std::span<const std::uint8_t> bytes);
  // Pads, appends the 64-bit bit count and returns the digest. The object
  // must not be updated afterwards.
  Sha1Digest Finish();

 private:
  // Runs `count` whole blocks through the state.
  void Compress(const std::uint8_t* blocks, std::size_t count);

  std::array<std::uint32_t, 5> state_;
  std::array<std::uint8_t, 64> block_{};
  std::size_t blockFill_ = 0;
  std::uint64_t totalBytes_ = 0;
};

}  // namespace zorv::base
