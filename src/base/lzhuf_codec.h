// The LZHUF decoder core: it pulls compressed bytes from a CodecReader and
// pushes decoded bytes to a CodecWriter, and knows nothing of files.
#pragma once

#include <cstdint>

namespace zorv::base {

// Delivers the compressed stream one byte at a time.
class CodecReader {
 public:
  static constexpr int kEndOfInput = -1;
  virtual ~CodecReader() = default;
  // The next byte (0 .. 255), or kEndOfInput when none is left. May be asked
  // again after the end.
  virtual int ReadByte() = 0;
};

// Takes the decoded bytes one at a time.
class CodecWriter {
 public:
  virtual ~CodecWriter() = default;
  virtual void WriteByte(std::uint8_t byte) = 0;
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
// nothing. Does not flush the writer.
LzhufOutcome LzhufDecode(std::int32_t length, CodecReader& reader, CodecWriter& writer);

}  // namespace zorv::base
