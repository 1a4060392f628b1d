/*
 * Translates between the raw bytes of a record and its separate fields, taking positions from
 * record_layout in both directions. Compile-time checks tie the layout to the record size and to
 * the array sizes, so Decode followed by Encode reproduces the bytes. NameText builds on that
 * round trip.
 */
#include "base/virus_record.h"

#include <algorithm>
#include <cstring>

namespace zorv::base {
namespace {

using namespace record_layout;

constexpr RecordField kLayout[] = {kVerdict, kKind,    kNameLength, kNameText, kSample1,
                                   kOffset1, kLength1, kCheck1,     kLeadBytes, kSample2,
                                   kOffset2, kLength2, kCheck2,     kReserved};

// Walks the fields in order, expecting each to start where the previous one ended: 0 + 2 leads to
// 2, then 3, and finally 93 + 5 gives 98. A gap, an overlap or a misplaced entry in kLayout stops
// the build.
constexpr bool FieldsTileTheRecord() {
  std::size_t next = 0;
  for (const RecordField& field : kLayout) {
    if (field.offset != next) return false;
    next += field.width;
  }
  return next == kRecordSize;
}
static_assert(FieldsTileTheRecord(), "every record byte belongs to exactly one field");

template <typename Integer>
Integer Get(const std::uint8_t* bytes, RecordField field) {
  // Integer must also be as wide as the field, or the cast drops its high bytes.
  static_assert(sizeof(Integer) <= 4);
  return static_cast<Integer>(field.Get(bytes));
}

template <typename Byte, std::size_t N>
void GetBytes(const std::uint8_t* bytes, RecordField field, std::array<Byte, N>& out) {
  static_assert(sizeof(Byte) == 1);
  std::memcpy(out.data(), bytes + field.offset, N);
}

template <typename Byte, std::size_t N>
void PutBytes(std::uint8_t* bytes, RecordField field, const std::array<Byte, N>& in) {
  static_assert(sizeof(Byte) == 1);
  std::memcpy(bytes + field.offset, in.data(), N);
}

}  // namespace

// GetBytes and PutBytes copy the array's size and ignore field.width, so the two must agree.
static_assert(kNameText.width == kNameCapacity && kLeadBytes.width == kLeadBytesSize &&
              kReserved.width == kReservedSize);

VirusRecord VirusRecord::Decode(const std::uint8_t* bytes) {
  VirusRecord r;
  r.verdict = Get<std::uint16_t>(bytes, kVerdict);
  r.kind = Get<std::uint8_t>(bytes, kKind);
  r.name.length = Get<std::uint8_t>(bytes, kNameLength);
  GetBytes(bytes, kNameText, r.name.text);
  r.sample1 = Get<std::uint8_t>(bytes, kSample1);
  r.offset1 = Get<std::uint16_t>(bytes, kOffset1);
  r.length1 = Get<std::uint16_t>(bytes, kLength1);
  r.check1 = Get<std::uint32_t>(bytes, kCheck1);
  GetBytes(bytes, kLeadBytes, r.leadBytes);
  r.sample2 = Get<std::uint8_t>(bytes, kSample2);
  r.offset2 = Get<std::uint16_t>(bytes, kOffset2);
  r.length2 = Get<std::uint16_t>(bytes, kLength2);
  r.check2 = Get<std::uint32_t>(bytes, kCheck2);
  GetBytes(bytes, kReserved, r.reserved);
  return r;
}

RecordBytes VirusRecord::Encode() const {
  RecordBytes encoded{};
  std::uint8_t* bytes = encoded.data();
  kVerdict.Put(bytes, verdict);
  kKind.Put(bytes, kind);
  kNameLength.Put(bytes, name.length);
  PutBytes(bytes, kNameText, name.text);
  kSample1.Put(bytes, sample1);
  kOffset1.Put(bytes, offset1);
  kLength1.Put(bytes, length1);
  kCheck1.Put(bytes, check1);
  PutBytes(bytes, kLeadBytes, leadBytes);
  kSample2.Put(bytes, sample2);
  kOffset2.Put(bytes, offset2);
  kLength2.Put(bytes, length2);
  kCheck2.Put(bytes, check2);
  PutBytes(bytes, kReserved, reserved);
  return encoded;
}

std::string VirusRecord::NameText() const {
  // The name may run past its own array, and only the encoded form has the following fields
  // directly behind it.
  const RecordBytes bytes = Encode();
  // The cap is 98 - 4 = 94 bytes. A length of 60 yields the 50 text bytes and the ten at offsets
  // 54 to 63.
  const std::size_t length = std::min<std::size_t>(name.length, kRecordSize - kNameText.offset);
  const auto* text = reinterpret_cast<const char*>(bytes.data() + kNameText.offset);
  return std::string(text, length);
}

}  // namespace zorv::base
