// Base files and control records as bytes in memory, as the base builder
// writes and reads them: a base file ("*.avb") with our leading block, the
// decoded length and the LZHUF stream, and the control record of
// "zorv.klb". The scanner itself only decodes (base_file_decoder.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/base_date.h"
#include "base/control_record.h"

namespace zorv::base {

// What a base says about itself besides its records.
struct BaseHeader {
  std::string updateText;
  std::string updateTag;
  std::optional<BaseDate> date;
};

// The decoded length is a signed 32-bit count, so a base must stay below this.
inline constexpr std::uint64_t kMaxDecodedSize = std::uint64_t{1} << 31;

// Our leading block: a recognisable first line, then the header of the
// source and the record count, so that a dump can show what a base holds
// even without its control file. The scanner never reads it.
//
//   0   "Zorv virus base\r\n\x1A"   magic (18 bytes)
//   18  1                           layout version
//   19  update text                 length byte and 12 bytes
//   32  update tag                  length byte and 5 bytes
//   38  1 when a date follows, else 0
//   39  year, month, day            16-bit little-endian each
//   45  whole records               32-bit little-endian
//   49  bytes of the partial tail   (0 to 97)
//   50  zero up to byte 142
std::vector<std::uint8_t> MakeLeadingBlock(std::span<const std::uint8_t> content,
                                           const BaseHeader& header);
// The header kept in a leading block of ours; nothing for a foreign block.
std::optional<BaseHeader> ReadLeadingBlock(std::span<const std::uint8_t> block);

// The whole base file for `content`. False with a message when the content
// reaches kMaxDecodedSize.
bool MakeBaseFile(std::span<const std::uint8_t> content, const BaseHeader& header,
                  std::vector<std::uint8_t>* file, std::string* error);

// The control record for a main base file whose bytes are `baseFile`.
ControlRecordBytes MakeControlRecord(std::span<const std::uint8_t> baseFile,
                                     const BaseHeader& header);

// The digest text of `bytes`, as the control file holds it.
std::string DigestTextOf(std::span<const std::uint8_t> bytes);

// Decodes a whole base file. False with a message when it is shorter than its
// leading block and length, or its stream ends far too early. A negative
// length decodes to nothing, as in the scanner.
bool DecodeBaseImage(std::span<const std::uint8_t> file, std::vector<std::uint8_t>* content,
                     std::string* error);

}  // namespace zorv::base
