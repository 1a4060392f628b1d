// The display names of the drive categories.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/run_context.h"

namespace zorv::app {

inline constexpr std::array<std::string_view, 11> kDriveTypeNames = {
    "Floppy", "FAT",     "HPFS",    "Invalid", "Novell",    "CD ROM",
    "Network", "NTFS",   "Unknown", "TVFS",    "Linux Ext2",
};

// Whether drive `letter` (upper case) is in `drives`, bit n standing for
// letter 'A' + n.
constexpr bool InDriveSet(std::uint32_t drives, char letter) {
  return letter >= 'A' && letter <= 'Z' && (drives & (1u << (letter - 'A'))) != 0;
}

// The index into kDriveTypeNames for drive `letter` (either case).
int DriveTypeOf(RunContext& run, char letter);

// The drive line's text: "Drive Type : " and the category name.
std::string DriveTypeLine(RunContext& run, char letter);

}  // namespace zorv::app
