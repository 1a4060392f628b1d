// Signature records built in memory, field by field, for tests and the
// benchmark. The check values are computed here bit by bit, apart from the
// engine's table.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/virus_base.h"
#include "base/virus_record.h"

namespace zorv::engine::testing {

struct RecordFields {
  std::uint16_t verdict = 0;
  std::uint8_t kind = 0;
  std::string_view name;
  std::uint8_t sample1 = 0;
  std::uint16_t offset1 = 0;
  std::uint16_t length1 = 0;
  std::uint32_t check1 = 0;
  std::array<std::uint8_t, base::kLeadBytesSize> leadBytes{};  // record bytes 63 to 83
  std::uint8_t sample2 = 0;
  std::uint16_t offset2 = 0;
  std::uint16_t length2 = 0;
  std::uint32_t check2 = 0;
};

// The check value of a region that ends in `lastByte`: one byte through a
// zero CRC-32 register (reflected, polynomial 0xEDB88320), shifted bit by bit.
constexpr std::uint32_t ReferenceCheckValue(std::uint8_t lastByte) {
  std::uint32_t value = lastByte;
  for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ ((value & 1) ? 0xEDB88320u : 0u);
  return value;
}

inline base::RecordBytes EncodeRecord(const RecordFields& f) {
  using namespace base::record_offset;
  base::RecordBytes bytes{};
  auto put16 = [&](std::size_t at, std::uint16_t v) {
    bytes[at] = static_cast<std::uint8_t>(v);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put16(kVerdict, f.verdict);
  bytes[kKind] = f.kind;
  const std::size_t nameLength = std::min(f.name.size(), base::kNameCapacity);
  bytes[kName] = static_cast<std::uint8_t>(nameLength);
  std::copy_n(f.name.begin(), nameLength, bytes.begin() + kName + 1);
  bytes[kSample1] = f.sample1;
  put16(kOffset1, f.offset1);
  put16(kLength1, f.length1);
  put32(kCheck1, f.check1);
  std::copy(f.leadBytes.begin(), f.leadBytes.end(), bytes.begin() + kLeadBytes);
  bytes[kSample2] = f.sample2;
  put16(kOffset2, f.offset2);
  put16(kLength2, f.length2);
  put32(kCheck2, f.check2);
  return bytes;
}

// A record of `kind` that matches a file whose sample `selector` is
// `sample`: region 1 at offset1/length1 and region 2 at offset2/length2 of
// the same sample. Both regions must end on a non-zero byte.
inline RecordFields RecordMatching(std::span<const std::uint8_t> sample, std::uint8_t kind,
                                   std::uint8_t selector, std::uint16_t offset1,
                                   std::uint16_t length1, std::uint16_t offset2,
                                   std::uint16_t length2, std::string_view name) {
  RecordFields f;
  f.kind = kind;
  f.name = name;
  f.sample1 = f.sample2 = selector;
  f.offset1 = offset1;
  f.length1 = length1;
  f.check1 = ReferenceCheckValue(sample[offset1 + length1 - 1]);
  // Byte 63 stays 0x00; bytes 64 on hold the first 20 bytes of region 1.
  std::copy_n(sample.begin() + offset1, std::min<std::size_t>(length1, 20), f.leadBytes.begin() + 1);
  f.offset2 = offset2;
  f.length2 = length2;
  f.check2 = ReferenceCheckValue(sample[offset2 + length2 - 1]);
  return f;
}

inline void AppendRecord(base::VirusBase& base, const RecordFields& fields) {
  const base::RecordBytes bytes = EncodeRecord(fields);
  base.Append(bytes.data(), bytes.size());
}

}  // namespace zorv::engine::testing
