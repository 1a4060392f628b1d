// The three 10240-byte samples of a file that signature matching and the COM
// heuristic look at.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zorv::engine {

inline constexpr std::size_t kSampleSize = 10240;

using Sample = std::array<std::uint8_t, kSampleSize>;

struct SampleBuffers {
  Sample startSample{};  // the start of the file, zero-padded
  Sample entrySample{};  // the area at an executable's entry point
  Sample tailSample{};   // the end of the file
  // How far each sample may hold bytes other than zero; past that it holds
  // zeros. Classification keeps these as it writes the samples, so that it
  // zeros only what the file before left; code that writes a sample itself
  // calls Clear() before the next classification.
  std::size_t startExtent = 0;
  std::size_t entryExtent = 0;
  std::size_t tailExtent = 0;

  void Clear() {
    startSample.fill(0);
    entrySample.fill(0);
    tailSample.fill(0);
    startExtent = entryExtent = tailExtent = 0;
  }
};

}  // namespace zorv::engine
