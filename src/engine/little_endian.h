// Little-endian integers inside byte buffers.
#pragma once

#include <cstdint>

namespace zorv::engine {

// Needs two readable bytes at any alignment: 0x34, 0x12 gives 0x1234.
constexpr std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

constexpr std::uint32_t Le32(const std::uint8_t* p) {
  // Each byte is widened before its shift, since a promoted int could overflow at 24 bits.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr std::int32_t Le32Signed(const std::uint8_t* p) {
  return static_cast<std::int32_t>(Le32(p));
}

}  // namespace zorv::engine
