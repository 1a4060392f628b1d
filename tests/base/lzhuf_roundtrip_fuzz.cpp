// Fuzz target: whatever the input, the base builder's encoder produces a
// stream that the decoder turns back into exactly that input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/lzhuf_encoder.h"
#include "base/memory_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> input(data, data + size);
  const std::vector<std::uint8_t> stream = zorv::base::LzhufEncode(input);
  zorv::base::MemoryCodecReader reader(stream);
  std::vector<std::uint8_t> output;
  zorv::base::MemoryCodecWriter writer(output);
  if (zorv::base::LzhufDecode(static_cast<std::int32_t>(size), reader, writer) !=
          zorv::base::LzhufOutcome::kComplete ||
      output != input) {
    std::abort();
  }
  return 0;
}
