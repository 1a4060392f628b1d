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

  void Clear() {
    startSample.fill(0);
    entrySample.fill(0);
    tailSample.fill(0);
  }
};

}  // namespace zorv::engine
