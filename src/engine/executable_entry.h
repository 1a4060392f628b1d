// Where an executable starts running: the file offset of its entry point,
// from the DOS part of an MZ header or from a PE file's section table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/sample_buffers.h"
#include "platform/platform.h"

namespace zorv::engine {

inline constexpr std::size_t kPeHeaderCopySize = 200;
using PeHeaderCopy = std::array<std::uint8_t, kPeHeaderCopySize>;

// ((CS * 16 + IP) mod 1 MiB) + header paragraphs * 16, from the DOS header at
// the start of the file. Never negative.
std::int64_t DosEntryOffset(const Sample& startSample);

// Searches the first NumberOfSections section headers, read from `file`, for
// the first section whose virtual range (both ends included, compared as
// signed 32-bit values) holds AddressOfEntryPoint, and returns
// AddressOfEntryPoint - VirtualAddress + PointerToRawData. Returns nothing
// when no examined section holds it, or when the table cannot be read in
// full up to that section (it runs past the end of the file, or a seek or
// read fails).
std::optional<std::int64_t> PeEntryOffset(platform::File& file, std::int64_t peHeaderOffset,
                                          const PeHeaderCopy& peHeader);

}  // namespace zorv::engine
