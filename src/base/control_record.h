// The 210-byte record of the control file "zorv.klb": the digest text that the
// main base file must have, the two update texts and the date of the base.
// Integers are 16-bit little-endian; texts are counted strings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/base_date.h"

namespace zorv::base {

inline constexpr std::string_view kControlFileName = "zorv.klb";
inline constexpr std::string_view kMainBaseFileName = "zorv.avb";
inline constexpr std::size_t kControlRecordSize = 210;

namespace control_offset {
inline constexpr std::size_t kDigestText = 132;  // length byte, then up to 50 bytes
inline constexpr std::size_t kUpdateText = 183;  // length byte, then up to 12 bytes
inline constexpr std::size_t kUpdateTag = 196;   // length byte, then up to 5 bytes
inline constexpr std::size_t kBaseYear = 202;
inline constexpr std::size_t kBaseMonth = 204;
inline constexpr std::size_t kBaseDay = 206;
}  // namespace control_offset

inline constexpr std::size_t kDigestTextCapacity = 50;
inline constexpr std::size_t kUpdateTextCapacity = 12;
inline constexpr std::size_t kUpdateTagCapacity = 5;

using ControlRecordBytes = std::array<std::uint8_t, kControlRecordSize>;

struct BaseControlRecord {
  // Texts as their length bytes say. A length byte above the capacity runs
  // into the fields that follow, up to the end of the record.
  std::string digestText;
  std::string updateText;
  std::string updateTag;
  BaseDate baseDate;

  static BaseControlRecord Decode(const ControlRecordBytes& bytes);
  // The record with every reserved byte 0. Texts longer than their capacity
  // are cut to it.
  [[nodiscard]] ControlRecordBytes Encode() const;
};

}  // namespace zorv::base
