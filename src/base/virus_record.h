// One 98-byte record of the signature base: where its fields lie, and the
// record as plain fields with its decoder and encoder. This is the only
// place that knows the layout; the loader, matching, the base builder's
// source format and its record command all go through it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/little_endian.h"

namespace zorv::base {

inline constexpr std::size_t kRecordSize = 98;
inline constexpr std::uint16_t kSuspicionVerdict = 11;
inline constexpr std::size_t kNameCapacity = 50;
// Byte 63, then the first 20 bytes of region 1.
inline constexpr std::size_t kLeadBytesSize = 21;
inline constexpr std::size_t kReservedSize = 5;

using RecordBytes = std::array<std::uint8_t, kRecordSize>;

// The sample that holds a record's regions (its sample1 and sample2 bytes).
// A record carries a raw byte there: any other value selects no sample, and
// such a record never matches.
enum class SampleSelector : std::uint8_t {
  kStart = 0,  // the start of the file
  kEntry = 1,  // the area at an executable's entry point
  kTail = 3,   // the end of the file
};

inline constexpr SampleSelector kSampleSelectors[] = {
    SampleSelector::kStart, SampleSelector::kEntry, SampleSelector::kTail};

constexpr std::uint8_t SelectorByte(SampleSelector selector) {
  return static_cast<std::uint8_t>(selector);
}

// True when a selector byte names one of the samples.
constexpr bool NamesASample(std::uint8_t selectorByte) {
  for (const SampleSelector selector : kSampleSelectors) {
    if (SelectorByte(selector) == selectorByte) return true;
  }
  return false;
}

// Where a field lies in the record. Integers are unsigned little-endian.
struct RecordField {
  std::size_t offset;
  std::size_t width;

  // The field as an integer (widths 1 to 4) in the record at `record`.
  constexpr std::uint32_t Get(const std::uint8_t* record) const {
    return common::GetLe(record + offset, width);
  }
  constexpr void Put(std::uint8_t* record, std::uint32_t value) const {
    common::PutLe(record + offset, width, value);
  }
};

// Every byte of the record belongs to exactly one of these, in this order.
namespace record_layout {
inline constexpr RecordField kVerdict{0, 2};
inline constexpr RecordField kKind{2, 1};
inline constexpr RecordField kNameLength{3, 1};
inline constexpr RecordField kNameText{4, kNameCapacity};
inline constexpr RecordField kSample1{54, 1};
inline constexpr RecordField kOffset1{55, 2};
inline constexpr RecordField kLength1{57, 2};
inline constexpr RecordField kCheck1{59, 4};
inline constexpr RecordField kLeadBytes{63, kLeadBytesSize};
inline constexpr RecordField kSample2{84, 1};
inline constexpr RecordField kOffset2{85, 2};
inline constexpr RecordField kLength2{87, 2};
inline constexpr RecordField kCheck2{89, 4};
inline constexpr RecordField kReserved{93, kReservedSize};
}  // namespace record_layout

// The counted name: a length byte (0 to 50 in a well-formed record) and the
// 50 bytes of text after it, of which the length says how many are used.
struct RecordName {
  std::uint8_t length = 0;
  std::array<char, kNameCapacity> text{};

  constexpr RecordName() = default;
  // The first 50 bytes of `name`, with their number as the length.
  constexpr RecordName(std::string_view name) {
    length = static_cast<std::uint8_t>(name.size() < kNameCapacity ? name.size() : kNameCapacity);
    for (std::size_t i = 0; i < length; ++i) text[i] = name[i];
  }
  constexpr RecordName(const char* name) : RecordName(std::string_view(name)) {}

  bool operator==(const RecordName&) const = default;
};

// A record field by field, every byte of it kept. The fields hold what the
// base holds, without validation: a kind that no file has, a selector that
// names no sample or a name longer than 50 bytes is loaded and counted like
// any other, and simply never matches (or shows what its bytes say).
struct VirusRecord {
  std::uint16_t verdict = 0;  // kSuspicionVerdict: a suspicion; any other value: an infection
  std::uint8_t kind = 0;      // the engine's FileKind of the files it is tried on
  RecordName name;
  std::uint8_t sample1 = 0;  // a SampleSelector: the sample of both regions
  std::uint16_t offset1 = 0;
  std::uint16_t length1 = 0;
  std::uint32_t check1 = 0;
  // Byte 63 (0x00 in a record that can match), then the first 20 bytes of
  // region 1, padded with zeros; matching compares the first 20 of these.
  std::array<std::uint8_t, kLeadBytesSize> leadBytes{};
  std::uint8_t sample2 = 0;  // region 2 is read only when this equals sample1
  std::uint16_t offset2 = 0;
  std::uint16_t length2 = 0;
  std::uint32_t check2 = 0;
  std::array<std::uint8_t, kReservedSize> reserved{};  // never read

  // Every field from the 98 bytes at `bytes`.
  static VirusRecord Decode(const std::uint8_t* bytes);
  // The 98 bytes; decoding them gives this record back.
  [[nodiscard]] RecordBytes Encode() const;
  // The name as the virus list and the verdict show it: as many bytes from
  // byte 4 on as the length byte says. A length above 50 runs into the
  // fields after the name, up to the end of the record.
  [[nodiscard]] std::string NameText() const;

  bool operator==(const VirusRecord&) const = default;
};

}  // namespace zorv::base
