// Fuzz target: whatever the input, the base builder's encoder produces a
// stream that the decoder turns back into exactly that input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/lzhuf_codec.h"
#include "base/lzhuf_encoder.h"

namespace {

class VectorReader final : public zorv::base::CodecReader {
 public:
  explicit VectorReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  int ReadByte() override { return next_ < bytes_.size() ? bytes_[next_++] : kEndOfInput; }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t next_ = 0;
};

class VectorWriter final : public zorv::base::CodecWriter {
 public:
  void WriteByte(std::uint8_t byte) override { bytes.push_back(byte); }
  void Flush() override {}
  std::vector<std::uint8_t> bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> input(data, data + size);
  const std::vector<std::uint8_t> stream = zorv::base::LzhufEncode(input);
  VectorReader reader(stream);
  VectorWriter writer;
  if (zorv::base::LzhufDecode(static_cast<std::int32_t>(size), reader, writer) !=
          zorv::base::LzhufOutcome::kComplete ||
      writer.bytes != input) {
    std::abort();
  }
  return 0;
}
