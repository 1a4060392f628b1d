// Signature records built in memory for tests and the benchmark, as
// base::VirusRecord fields. The check values are computed here bit by bit,
// apart from the engine's table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/virus_base.h"
#include "base/virus_record.h"
#include "engine/file_kind.h"

namespace zorv::engine::testing {

// The check value of a region that ends in `lastByte`: one byte through a
// zero CRC-32 register (reflected, polynomial 0xEDB88320), shifted bit by bit.
constexpr std::uint32_t ReferenceCheckValue(std::uint8_t lastByte) {
  std::uint32_t value = lastByte;
  for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ ((value & 1) ? 0xEDB88320u : 0u);
  return value;
}

// A record of `kind` that matches a file whose sample `selector` is
// `sample`: region 1 at offset1/length1 and region 2 at offset2/length2 of
// the same sample. Both regions must end on a non-zero byte.
inline base::VirusRecord RecordMatching(std::span<const std::uint8_t> sample, FileKind kind,
                                        base::SampleSelector selector, std::uint16_t offset1,
                                        std::uint16_t length1, std::uint16_t offset2,
                                        std::uint16_t length2, std::string_view name) {
  base::VirusRecord r{.kind = KindByte(kind),
                      .name = name,
                      .sample1 = base::SelectorByte(selector),
                      .offset1 = offset1,
                      .length1 = length1,
                      .check1 = ReferenceCheckValue(sample[offset1 + length1 - 1]),
                      .sample2 = base::SelectorByte(selector),
                      .offset2 = offset2,
                      .length2 = length2,
                      .check2 = ReferenceCheckValue(sample[offset2 + length2 - 1])};
  // Byte 63 stays 0x00; bytes 64 on hold the first 20 bytes of region 1.
  std::copy_n(sample.begin() + offset1, std::min<std::size_t>(length1, 20), r.leadBytes.begin() + 1);
  return r;
}

inline void AppendRecord(base::VirusBase& base, const base::VirusRecord& record) {
  const base::RecordBytes bytes = record.Encode();
  base.Append(bytes.data(), bytes.size());
}

}  // namespace zorv::engine::testing
