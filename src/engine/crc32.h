// The reflected CRC-32 table (polynomial 0xEDB88320) and the check value of
// a sample region that signature records store.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zorv::engine {

inline constexpr std::uint32_t kCrc32Polynomial = 0xEDB88320;

constexpr std::array<std::uint32_t, 256> MakeCrc32Table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < table.size(); ++i) {
    std::uint32_t value = i;
    for (int round = 0; round < 8; ++round) {
      value = (value & 1) ? (value >> 1) ^ kCrc32Polynomial : value >> 1;
    }
    table[i] = value;
  }
  return table;
}

inline constexpr std::array<std::uint32_t, 256> kCrc32Table = MakeCrc32Table();

// The table's entries differ in their top byte, so that byte leads back to
// the entry's index.
constexpr std::array<std::uint8_t, 256> MakeCrc32IndexByTopByte() {
  std::array<std::uint8_t, 256> index{};
  for (std::size_t i = 0; i < kCrc32Table.size(); ++i) {
    index[kCrc32Table[i] >> 24] = static_cast<std::uint8_t>(i);
  }
  return index;
}

inline constexpr std::array<std::uint8_t, 256> kCrc32IndexByTopByte = MakeCrc32IndexByTopByte();

// One byte through the register; no initial or final inversion.
constexpr std::uint32_t Crc32Step(std::uint32_t reg, std::uint8_t byte) {
  return kCrc32Table[(reg ^ byte) & 0xFF] ^ (reg >> 8);
}

// True when `value` is the check value of a region that ends in some byte
// (0 for the byte 0x00).
constexpr bool IsRegionCheckValue(std::uint32_t value) {
  return kCrc32Table[kCrc32IndexByTopByte[value >> 24]] == value;
}

constexpr bool EveryEntryIsFoundByItsTopByte() {
  for (const std::uint32_t entry : kCrc32Table) {
    if (!IsRegionCheckValue(entry)) return false;
  }
  return true;
}
static_assert(EveryEntryIsFoundByItsTopByte());

// 0 for an empty region; otherwise Crc32Step of a zero register and the
// region's last byte. Every byte is stepped from a zero register, so only
// the last one counts and the others are never visited. The region must lie
// inside `sample`.
constexpr std::uint32_t RegionCheckValue(std::span<const std::uint8_t> sample,
                                         std::uint16_t offset, std::uint16_t length) {
  if (length == 0) return 0;
  return Crc32Step(0, sample[static_cast<std::size_t>(offset) + length - 1]);
}

}  // namespace zorv::engine
