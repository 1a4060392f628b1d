// The LZHUF decoder core: it pulls compressed bytes from a CodecReader in
// blocks and hands decoded bytes to a CodecWriter in blocks, and knows
// nothing of files.
#pragma once

#include <cstdint>
#include <span>

namespace zorv::base {

// Delivers the compressed stream one block at a time.
class CodecReader {
 public:
  virtual ~CodecReader() = default;
  // The next block of the stream, valid until the next call; an empty block
  // at the end (or when no bytes could be had). May be asked again after the
  // end.
  virtual std::span<const std::uint8_t> NextBlock() = 0;
};

// Takes the decoded bytes a block at a time.
class CodecWriter {
 public:
  virtual ~CodecWriter() = default;
  // Takes the next decoded bytes; `bytes` is valid only during the call.
  virtual void Write(std::span<const std::uint8_t> bytes) = 0;
  // Passes on whatever the writer still holds.
  virtual void Flush() = 0;
};

enum class LzhufOutcome {
  kComplete,       // at least `length` bytes were handed to the writer
  kStreamTooShort  // the reader reported the end more than kLzhufOverrunLimit times
};

// Missing bits past the end of the stream read as zeros, so a stream that
// ends slightly early still yields its stated length. A stream that would need
// more than a whole buffer's worth of bytes past its end is damaged: decoding
// stops there instead of inventing data up to a length of up to 2 GB.
inline constexpr int kLzhufOverrunLimit = 4096;

// Decodes until at least `length` bytes have been written (a match is always
// copied whole, so up to 59 more may follow). A length of 0 or less reads
// nothing. Every decoded byte has been handed to the writer when this
// returns, also on kStreamTooShort; the writer is not flushed.
//
// Within a block the decoder reads ahead as it likes, but it asks for the
// next block only at the step where a decoder that keeps at most 16 bits in
// hand (topping them up a byte at a time before each step that finds 8 or
// fewer) would need a byte past the current block. Which blocks are asked
// for, and how often the end is reported, so depend only on the stream and
// never on how it is cut into blocks: a reader that delivers one byte per
// block is asked once for every byte such a decoder reads.
LzhufOutcome LzhufDecode(std::int32_t length, CodecReader& reader, CodecWriter& writer);

}  // namespace zorv::base
