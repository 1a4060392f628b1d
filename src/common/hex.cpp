/*
 * Converts bytes to hexadecimal text and single digits back to values.
 */
#include "common/hex.h"

namespace zorv::common {

std::array<char, 2> HexByte(std::uint8_t byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  // The high four bits pick the first digit: 0xA7 gives "A", then "7".
  return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

std::string HexText(const std::uint8_t* bytes, std::size_t count) {
  std::string text;
  text.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto pair = HexByte(bytes[i]);
    text.append(pair.begin(), pair.end());
  }
  return text;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Lower case is accepted too, although HexByte never produces it.
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace zorv::common
