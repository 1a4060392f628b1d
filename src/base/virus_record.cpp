#include "base/virus_record.h"

#include <algorithm>

#include "common/little_endian.h"

namespace zorv::base {
namespace {

using namespace record_layout;

constexpr RecordField kLayout[] = {kVerdict, kKind,    kNameLength, kNameText, kSample1,
                                   kOffset1, kLength1, kCheck1,     kLeadBytes, kSample2,
                                   kOffset2, kLength2, kCheck2,     kReserved};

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
  static_assert(sizeof(Integer) <= 4);
  return static_cast<Integer>(common::GetLe(bytes + field.offset, field.width));
}

void Put(RecordBytes& bytes, RecordField field, std::uint32_t value) {
  common::PutLe(bytes.data() + field.offset, field.width, value);
}

template <typename Byte, std::size_t N>
void GetBytes(const std::uint8_t* bytes, RecordField field, std::array<Byte, N>& out) {
  static_assert(sizeof(Byte) == 1);
  std::transform(bytes + field.offset, bytes + field.offset + N, out.begin(),
                 [](std::uint8_t b) { return static_cast<Byte>(b); });
}

template <typename Byte, std::size_t N>
void PutBytes(RecordBytes& bytes, RecordField field, const std::array<Byte, N>& in) {
  std::transform(in.begin(), in.end(), bytes.begin() + static_cast<std::ptrdiff_t>(field.offset),
                 [](Byte b) { return static_cast<std::uint8_t>(b); });
}

}  // namespace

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
  RecordBytes bytes{};
  Put(bytes, kVerdict, verdict);
  Put(bytes, kKind, kind);
  Put(bytes, kNameLength, name.length);
  PutBytes(bytes, kNameText, name.text);
  Put(bytes, kSample1, sample1);
  Put(bytes, kOffset1, offset1);
  Put(bytes, kLength1, length1);
  Put(bytes, kCheck1, check1);
  PutBytes(bytes, kLeadBytes, leadBytes);
  Put(bytes, kSample2, sample2);
  Put(bytes, kOffset2, offset2);
  Put(bytes, kLength2, length2);
  Put(bytes, kCheck2, check2);
  PutBytes(bytes, kReserved, reserved);
  return bytes;
}

std::string VirusRecord::NameText() const {
  const RecordBytes bytes = Encode();
  const std::size_t length = std::min<std::size_t>(name.length, kRecordSize - kNameText.offset);
  const auto* text = reinterpret_cast<const char*>(bytes.data() + kNameText.offset);
  return std::string(text, length);
}

}  // namespace zorv::base
