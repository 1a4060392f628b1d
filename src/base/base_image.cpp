/*
 * Builds base files in memory and takes them apart again. MakeBaseFile joins the leading block,
 * the decoded length and the compressed stream; DecodeBaseImage goes the opposite way and skips
 * the leading block, which ReadLeadingBlock parses on its own. MakeControlRecord digests a
 * finished base file, so it has to run after MakeBaseFile, and again whenever a byte of that file
 * changes. The functions share no state; everything passes through arguments and results.
 */
#include "base/base_image.h"

#include <algorithm>
#include <string_view>

#include "common/little_endian.h"
#include "base/base_file_layout.h"
#include "base/digest_text.h"
#include "base/lzhuf_codec.h"
#include "base/lzhuf_encoder.h"
#include "base/memory_codec.h"
#include "base/sha1.h"
#include "base/virus_record.h"

namespace zorv::base {

using common::GetLe;
using common::PutLe;
namespace {

constexpr std::string_view kMagic = "Zorv virus base\r\n\x1A";
constexpr std::uint8_t kLayoutVersion = 1;

namespace block_offset {
constexpr std::size_t kVersion = 18;
// The offsets from here on follow from the text capacities, which the control record shares. A
// changed capacity moves these fields and needs a new kLayoutVersion, or older blocks would be
// misread.
constexpr std::size_t kUpdateText = 19;
constexpr std::size_t kUpdateTag = kUpdateText + 1 + kUpdateTextCapacity;  // 32
constexpr std::size_t kHasDate = kUpdateTag + 1 + kUpdateTagCapacity;      // 38
constexpr std::size_t kDate = kHasDate + 1;                                      // 39
constexpr std::size_t kRecords = kDate + 6;                                      // 45
constexpr std::size_t kPartial = kRecords + 4;                                   // 49
}  // namespace block_offset

// Text beyond the capacity is cut, so it cannot spill into the next field; bytes after a shorter
// text keep the zeros of the block.
void PutText(std::uint8_t* at, std::string_view text, std::size_t capacity) {
  const std::size_t n = std::min(text.size(), capacity);
  at[0] = static_cast<std::uint8_t>(n);
  std::copy_n(text.begin(), n, at + 1);
}

// The stored length is clamped to the field: a length byte of 200 in the update text still gives
// 12 bytes.
std::string GetText(const std::uint8_t* at, std::size_t capacity) {
  return std::string(reinterpret_cast<const char*>(at + 1), std::min<std::size_t>(at[0], capacity));
}

}  // namespace

std::vector<std::uint8_t> MakeLeadingBlock(std::span<const std::uint8_t> content,
                                           const BaseHeader& header) {
  using namespace block_offset;
  std::vector<std::uint8_t> block(kLeadingBlockSize, 0);
  std::copy(kMagic.begin(), kMagic.end(), block.begin());
  block[kVersion] = kLayoutVersion;
  PutText(&block[kUpdateText], header.updateText, kUpdateTextCapacity);
  PutText(&block[kUpdateTag], header.updateTag, kUpdateTagCapacity);
  if (header.date) {
    block[kHasDate] = 1;
    PutLe(&block[kDate], 2, header.date->year);
    PutLe(&block[kDate + 2], 2, header.date->month);
    PutLe(&block[kDate + 4], 2, header.date->day);
  }
  PutLe(&block[kRecords], 4, static_cast<std::uint32_t>(content.size() / kRecordSize));
  block[kPartial] = static_cast<std::uint8_t>(content.size() % kRecordSize);
  return block;
}

std::optional<BaseHeader> ReadLeadingBlock(std::span<const std::uint8_t> block) {
  using namespace block_offset;
  // The size test comes first because the comparisons after it read the block. Only a minimum is
  // asked, so a whole base file may be passed.
  if (block.size() < kLeadingBlockSize || !std::equal(kMagic.begin(), kMagic.end(), block.begin()) ||
      block[kVersion] != kLayoutVersion) {
    return std::nullopt;
  }
  BaseHeader header;
  header.updateText = GetText(&block[kUpdateText], kUpdateTextCapacity);
  header.updateTag = GetText(&block[kUpdateTag], kUpdateTagCapacity);
  if (block[kHasDate] != 0) {
    header.date = BaseDate{static_cast<std::uint16_t>(GetLe(&block[kDate], 2)),
                                 static_cast<std::uint16_t>(GetLe(&block[kDate + 2], 2)),
                                 static_cast<std::uint16_t>(GetLe(&block[kDate + 4], 2))};
  }
  return header;
}

bool MakeBaseFile(std::span<const std::uint8_t> content, const BaseHeader& header,
                  std::vector<std::uint8_t>* file, std::string* error) {
  // Keeps the stored length from turning negative when it is read back as signed; *file is
  // untouched on this refusal.
  if (content.size() >= kMaxDecodedSize) {
    *error = "the base decodes to " + std::to_string(content.size()) +
             " bytes; a base file holds less than 2^31";
    return false;
  }
  *file = MakeLeadingBlock(content, header);
  // Grows the block from 143 to 147 bytes to make room for the length.
  file->resize(kStreamOffset);
  PutLe(file->data() + kDecodedLengthOffset, kDecodedLengthSize,
        static_cast<std::uint32_t>(content.size()));
  const std::vector<std::uint8_t> stream = LzhufEncode(content);
  file->insert(file->end(), stream.begin(), stream.end());
  return true;
}

std::string DigestTextOf(std::span<const std::uint8_t> bytes) {
  Sha1 sha;
  sha.Update(bytes);
  return DigestText(sha.Finish());
}

ControlRecordBytes MakeControlRecord(std::span<const std::uint8_t> baseFile,
                                     const BaseHeader& header) {
  BaseControlRecord record;
  record.digestText = DigestTextOf(baseFile);
  record.updateText = header.updateText;
  record.updateTag = header.updateTag;
  // Without a date the record gets a default BaseDate; unlike the leading block, it has no flag to
  // mark the date as missing.
  record.baseDate = header.date.value_or(BaseDate{});
  return record.Encode();
}

bool DecodeBaseImage(std::span<const std::uint8_t> file, std::vector<std::uint8_t>* content,
                     std::string* error) {
  if (file.size() < kStreamOffset) {
    *error = "shorter than the " + std::to_string(kStreamOffset) +
             " bytes of leading block and length";
    return false;
  }
  // FF FF FF FF reads as -1, which leaves the content empty and still returns true.
  const auto length = static_cast<std::int32_t>(
      GetLe(file.data() + kDecodedLengthOffset, kDecodedLengthSize));
  // Cleared only after the size check, so a file that is too short leaves the caller's old content
  // in place.
  content->clear();
  MemoryCodecReader reader(file.subspan(kStreamOffset));
  MemoryCodecWriter writer(*content);
  if (LzhufDecode(length, reader, writer) == LzhufOutcome::kStreamTooShort) {
    *error = "the stream ends long before its stated length of " + std::to_string(length) +
             " bytes: the base is damaged";
    return false;
  }
  // A match may run past the stated length; the scanner's temporary file
  // holds those bytes too, so they stay.
  return true;
}

}  // namespace zorv::base
