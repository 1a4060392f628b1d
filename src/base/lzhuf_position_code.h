// The fixed canonical prefix code of the upper six bits of a match position.
//
// Value 0 has a 3-bit code; values 1-3 4 bits, 4-11 5 bits, 12-23 6 bits,
// 24-47 7 bits and 48-63 8 bits. Codes are assigned in increasing order of
// value: value 0 is 000, every next code is the previous one plus one, shifted
// left when the length grows. The tables below are computed from that rule at
// compile time: the encoder's table (code and length per value) and the
// decoder's two 256-entry tables indexed by the next eight stream bits.
#pragma once

#include <array>
#include <cstdint>

#include "base/lzhuf_params.h"

namespace zorv::base::lzhuf {

// First value of each code length, from 3 bits up; the last entry ends the
// 8-bit codes.
inline constexpr std::array<int, 7> kPositionLengthStarts = {0, 1, 4, 12, 24, 48, 64};
inline constexpr int kShortestPositionCode = 3;
inline constexpr int kLongestPositionCode = 8;

constexpr int PositionCodeLength(int value) {
  int length = kShortestPositionCode;
  for (std::size_t i = 1; i < kPositionLengthStarts.size() - 1; ++i) {
    if (value >= kPositionLengthStarts[i]) length = kShortestPositionCode + static_cast<int>(i);
  }
  return length;
}

struct PositionCode {
  std::uint8_t code = 0;    // right-aligned, `length` bits
  std::uint8_t length = 0;  // 3 .. 8
};

constexpr std::array<PositionCode, kPositionValues> MakePositionEncodeTable() {
  std::array<PositionCode, kPositionValues> table{};
  int code = 0;
  int length = PositionCodeLength(0);
  for (int value = 0; value < kPositionValues; ++value) {
    if (value > 0) {
      const int nextLength = PositionCodeLength(value);
      code = (code + 1) << (nextLength - length);
      length = nextLength;
    }
    table[value] = {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(length)};
  }
  return table;
}

inline constexpr std::array<PositionCode, kPositionValues> kPositionEncode =
    MakePositionEncodeTable();

// For every 8-bit window of the stream: the value whose code it begins with,
// and that code's length.
struct PositionDecodeTables {
  std::array<std::uint8_t, 256> value{};
  std::array<std::uint8_t, 256> length{};
};

constexpr PositionDecodeTables MakePositionDecodeTables() {
  PositionDecodeTables tables{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int value = 0; value < kPositionValues; ++value) {
      const PositionCode c = kPositionEncode[value];
      if ((bits >> (kLongestPositionCode - c.length)) == c.code) {
        tables.value[bits] = static_cast<std::uint8_t>(value);
        tables.length[bits] = c.length;
        break;
      }
    }
  }
  return tables;
}

inline constexpr PositionDecodeTables kPositionDecode = MakePositionDecodeTables();

}  // namespace zorv::base::lzhuf
