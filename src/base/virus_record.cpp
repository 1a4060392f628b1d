#include "base/virus_record.h"

#include <algorithm>

#include "common/little_endian.h"

namespace zorv::base {

using common::Le16;
using common::Le32;
VirusRecord VirusRecord::Decode(const std::uint8_t* bytes) {
  using namespace record_offset;
  VirusRecord r;
  r.verdict = Le16(bytes + kVerdict);
  r.kind = bytes[kKind];
  const std::size_t available = kRecordSize - (kName + 1);
  const std::size_t length = std::min<std::size_t>(bytes[kName], available);
  r.name = std::string_view(reinterpret_cast<const char*>(bytes + kName + 1), length);
  r.sample1 = bytes[kSample1];
  r.offset1 = Le16(bytes + kOffset1);
  r.length1 = Le16(bytes + kLength1);
  r.check1 = Le32(bytes + kCheck1);
  r.leadBytes = bytes + kLeadBytes;
  r.sample2 = bytes[kSample2];
  r.offset2 = Le16(bytes + kOffset2);
  r.length2 = Le16(bytes + kLength2);
  r.check2 = Le32(bytes + kCheck2);
  return r;
}

}  // namespace zorv::base
