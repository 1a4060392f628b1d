// The display names of the drive categories.
#pragma once

#include <array>
#include <string_view>

#include "app/run_context.h"

namespace zorv::app {

inline constexpr std::array<std::string_view, 11> kDriveTypeNames = {
    "Floppy", "FAT",     "HPFS",    "Invalid", "Novell",    "CD ROM",
    "Network", "NTFS",   "Unknown", "TVFS",    "Linux Ext2",
};

// The index into kDriveTypeNames for drive `letter` (either case).
int DriveTypeOf(RunContext& run, char letter);

// The drive line's text: "Drive Type : " and the category name.
std::string DriveTypeLine(RunContext& run, char letter);

}  // namespace zorv::app
