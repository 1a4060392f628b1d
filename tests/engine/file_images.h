// File contents for classification tests: patterned bytes, DOS and PE
// headers with chosen fields, and samples as the tests expect them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sample_buffers.h"

namespace zorv::engine::testing {

// `size` non-zero bytes that differ from position to position, starting
// with neither "MZ" nor "ZM" nor any data signature.
inline std::string Patterned(std::size_t size, unsigned seed = 1) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(1 + (i * (2 * seed + 5) + seed) % 200);
  }
  return bytes;
}

inline void Put16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

inline void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An MZ file of `size` bytes (at least 64) with the DOS entry fields and the
// PE header offset at 60.
inline std::string DosImage(std::size_t size, std::uint16_t ip, std::uint16_t cs,
                            std::uint16_t paragraphs, std::uint32_t peHeaderOffset = 0) {
  std::string bytes = Patterned(size);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  Put16(bytes, 8, paragraphs);
  Put16(bytes, 20, ip);
  Put16(bytes, 22, cs);
  Put32(bytes, 60, peHeaderOffset);
  return bytes;
}

struct Section {
  std::uint32_t virtualSize;
  std::uint32_t virtualAddress;
  std::uint32_t pointerToRawData;
};

struct PeLayout {
  std::size_t size = 4096;
  std::uint32_t peHeaderOffset = 0x80;
  std::uint16_t optionalHeaderSize = 0xE0;
  std::uint32_t entryPoint = 0;
  std::vector<Section> sections;
  // NumberOfSections as the header states it; the table holds `sections`.
  int sectionCountField = -1;  // -1: the number of sections given
};

// A PE file: MZ header, "PE\0\0" at the PE header offset, the COFF fields the
// classification reads, and the section table after the optional header.
// The stated table is zero-filled before the given sections are written;
// section headers that would lie past `size` are left out.
inline std::string PeImage(const PeLayout& layout) {
  std::string bytes = DosImage(layout.size, 0, 0, 0, layout.peHeaderOffset);
  const std::size_t pe = layout.peHeaderOffset;
  bytes.replace(pe, 4, std::string("PE\0\0", 4));
  const int count = layout.sectionCountField >= 0 ? layout.sectionCountField
                                                  : static_cast<int>(layout.sections.size());
  Put16(bytes, pe + 6, static_cast<std::uint16_t>(count));
  Put16(bytes, pe + 20, layout.optionalHeaderSize);
  Put32(bytes, pe + 40, layout.entryPoint);
  std::size_t at = pe + 24 + layout.optionalHeaderSize;
  const std::size_t tableEnd = std::min(bytes.size(), at + 40 * static_cast<std::size_t>(count));
  if (at < tableEnd) std::fill(bytes.begin() + at, bytes.begin() + tableEnd, '\0');
  for (const Section& s : layout.sections) {
    if (at + 40 > bytes.size()) break;
    Put32(bytes, at + 8, s.virtualSize);
    Put32(bytes, at + 12, s.virtualAddress);
    Put32(bytes, at + 20, s.pointerToRawData);
    at += 40;
  }
  return bytes;
}

// A sample holding `bytes` (at most a sample's length) followed by zeros.
inline Sample SampleOf(std::string_view bytes) {
  Sample sample{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), kSampleSize), sample.begin());
  return sample;
}

// The entry sample of an executable whose entry lies at `entry`: the file's
// bytes from there, then the start sample's bytes at the same positions.
inline Sample EntrySampleOf(std::string_view file, std::size_t entry) {
  Sample sample = SampleOf(file);
  if (entry < file.size()) {
    const std::string_view fromEntry = file.substr(entry, kSampleSize);
    std::copy(fromEntry.begin(), fromEntry.end(), sample.begin());
  }
  return sample;
}

}  // namespace zorv::engine::testing
