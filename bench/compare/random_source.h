// A small deterministic random source (SplitMix64): the same seed gives the
// same sequence with every compiler and standard library, so a generated
// tree or base is the same on every machine.
#pragma once

#include <cstdint>
#include <span>

namespace zorv::bench {

class RandomSource {
 public:
  explicit RandomSource(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A number from 0 to bound - 1 (bound above 0).
  std::uint32_t Below(std::uint32_t bound) {
    return static_cast<std::uint32_t>(((Next() >> 32) * bound) >> 32);
  }
  // A number from low to high, both included.
  std::uint32_t Between(std::uint32_t low, std::uint32_t high) {
    return low + Below(high - low + 1);
  }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Next()); }
  void Fill(std::span<std::uint8_t> bytes) {
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
      const std::uint64_t word = Next();
      for (int b = 0; b < 8; ++b) bytes[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    for (; i < bytes.size(); ++i) bytes[i] = Byte();
  }

 private:
  std::uint64_t state_;
};

}  // namespace zorv::bench
