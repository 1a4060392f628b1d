// Little-endian integers inside byte buffers: the byte order of every
// multi-byte field of the base files, the control file and executable
// headers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zorv::common {

constexpr std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

constexpr std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr std::int32_t Le32Signed(const std::uint8_t* p) {
  return static_cast<std::int32_t>(Le32(p));
}

// An unsigned field of `width` bytes (1 to 4).
constexpr std::uint32_t GetLe(const std::uint8_t* p, std::size_t width) {
  std::uint32_t v = 0;
  for (std::size_t i = width; i-- > 0;) v = (v << 8) | p[i];
  return v;
}

// Stores the low `width` bytes (1 to 4) of `v`.
constexpr void PutLe(std::uint8_t* p, std::size_t width, std::uint32_t v) {
  for (std::size_t i = 0; i < width; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace zorv::common
