/*
 * Converts the control record between its fixed bytes and its fields. Encode and Decode share one
 * set of offsets but limit texts differently, by field capacity when writing and by the end of the
 * record when reading, so decoding and encoding again can shorten a text.
 */
#include "base/control_record.h"

#include <algorithm>

#include "common/little_endian.h"

namespace zorv::base {

using common::PutLe;
namespace {

// The clamp keeps the read inside the array: at offset 196, a length byte of 255 gives 210 - 196 -
// 1 = 13 bytes.
std::string CountedText(const ControlRecordBytes& bytes, std::size_t offset) {
  const std::size_t length = std::min<std::size_t>(bytes[offset], kControlRecordSize - offset - 1);
  return std::string(reinterpret_cast<const char*>(bytes.data() + offset + 1), length);
}

// The capacity must end before the next field: 50 bytes from 133 on end at 182, just below the
// length byte at 183.
void PutCountedText(ControlRecordBytes& bytes, std::size_t offset, std::string_view text,
                    std::size_t capacity) {
  const std::size_t length = std::min(text.size(), capacity);
  bytes[offset] = static_cast<std::uint8_t>(length);
  std::copy_n(text.begin(), length, bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1));
}

std::uint16_t Le16(const ControlRecordBytes& bytes, std::size_t offset) {
  return common::Le16(&bytes[offset]);
}

void PutLe16(ControlRecordBytes& bytes, std::size_t offset, std::uint16_t value) {
  PutLe(&bytes[offset], 2, value);
}

}  // namespace

BaseControlRecord BaseControlRecord::Decode(const ControlRecordBytes& bytes) {
  using namespace control_offset;
  BaseControlRecord r;
  r.digestText = CountedText(bytes, kDigestText);
  r.updateText = CountedText(bytes, kUpdateText);
  r.updateTag = CountedText(bytes, kUpdateTag);
  r.baseDate = {Le16(bytes, kBaseYear), Le16(bytes, kBaseMonth), Le16(bytes, kBaseDay)};
  return r;
}

ControlRecordBytes BaseControlRecord::Encode() const {
  using namespace control_offset;
  ControlRecordBytes bytes{};
  PutCountedText(bytes, kDigestText, digestText, kDigestTextCapacity);
  PutCountedText(bytes, kUpdateText, updateText, kUpdateTextCapacity);
  PutCountedText(bytes, kUpdateTag, updateTag, kUpdateTagCapacity);
  PutLe16(bytes, kBaseYear, baseDate.year);
  PutLe16(bytes, kBaseMonth, baseDate.month);
  PutLe16(bytes, kBaseDay, baseDate.day);
  return bytes;
}

}  // namespace zorv::base
