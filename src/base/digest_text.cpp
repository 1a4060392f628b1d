#include "base/digest_text.h"

namespace zorv::base {

std::array<char, 2> HexByte(std::uint8_t byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

std::string DigestText(const Sha1Digest& digest) {
  std::string text;
  text.reserve(2 * digest.size());
  for (const std::uint8_t byte : digest) {
    const auto pair = HexByte(byte);
    text.append(pair.begin(), pair.end());
  }
  return text;
}

}  // namespace zorv::base
