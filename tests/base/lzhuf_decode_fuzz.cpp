// Fuzz target: LzhufDecode on arbitrary streams and stated lengths. The
// first four bytes give the length (little-endian, signed, bounded so a run
// stays short); the rest is the stream. The decoder must neither crash nor
// touch memory outside its tables, window and buffers, and must stop on a
// stream that runs out far too early.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/memory_codec.h"

namespace {
constexpr std::int32_t kMaxFuzzLength = 1 << 16;  // enough for a tree rebuild
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const auto raw = static_cast<std::int32_t>(std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 |
                                             std::uint32_t{data[2]} << 16 |
                                             std::uint32_t{data[3]} << 24);
  // Keep negative lengths (they decode nothing) and bound the positive ones.
  const std::int32_t length = raw < 0 ? raw : raw % kMaxFuzzLength;
  zorv::base::MemoryCodecReader reader({data + 4, size - 4});
  std::vector<std::uint8_t> out;
  zorv::base::MemoryCodecWriter writer(out);
  const auto outcome = zorv::base::LzhufDecode(length, reader, writer);
  // A complete decoding delivers the length and at most one match more.
  const auto produced = static_cast<std::int64_t>(out.size());
  if (outcome == zorv::base::LzhufOutcome::kComplete && length > 0 &&
      (produced < length || produced > std::int64_t{length} + 59)) {
    std::abort();
  }
  return 0;
}
