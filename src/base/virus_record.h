// One 98-byte record of the signature base, decoded field by field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zorv::base {

inline constexpr std::size_t kRecordSize = 98;
inline constexpr std::uint16_t kSuspicionVerdict = 11;
inline constexpr std::size_t kNameCapacity = 50;
inline constexpr std::size_t kLeadBytesSize = 21;

using RecordBytes = std::array<std::uint8_t, kRecordSize>;

// Field offsets within a record (little-endian integers).
namespace record_offset {
inline constexpr std::size_t kVerdict = 0;
inline constexpr std::size_t kKind = 2;
inline constexpr std::size_t kName = 3;  // length byte, then the text
inline constexpr std::size_t kSample1 = 54;
inline constexpr std::size_t kOffset1 = 55;
inline constexpr std::size_t kLength1 = 57;
inline constexpr std::size_t kCheck1 = 59;
inline constexpr std::size_t kLeadBytes = 63;
inline constexpr std::size_t kSample2 = 84;
inline constexpr std::size_t kOffset2 = 85;
inline constexpr std::size_t kLength2 = 87;
inline constexpr std::size_t kCheck2 = 89;
inline constexpr std::size_t kReserved = 93;
}  // namespace record_offset

// A view of one record. Nothing is validated when a record is read: a
// malformed record simply never matches.
struct VirusRecord {
  std::uint16_t verdict = 0;
  std::uint8_t kind = 0;
  // The name bytes as the length byte says. A length byte above 50 runs into
  // the fields that follow it (up to the end of the record), as the record
  // layout leaves those bytes there; the text is never read past byte 97.
  std::string_view name;
  std::uint8_t sample1 = 0;
  std::uint16_t offset1 = 0;
  std::uint16_t length1 = 0;
  std::uint32_t check1 = 0;
  const std::uint8_t* leadBytes = nullptr;  // kLeadBytesSize bytes (record bytes 63..83)
  std::uint8_t sample2 = 0;
  std::uint16_t offset2 = 0;
  std::uint16_t length2 = 0;
  std::uint32_t check2 = 0;

  // Decodes the record held in `bytes` (98 bytes, which must outlive the view).
  static VirusRecord Decode(const std::uint8_t* bytes);
};

}  // namespace zorv::base
