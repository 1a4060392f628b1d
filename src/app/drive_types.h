// The display names of the drive categories.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/run_context.h"

namespace zorv::app {

// Indexed by platform::DriveCategory.
inline constexpr std::array<std::string_view, platform::kDriveCategoryCount> kDriveTypeNames = {
    "Floppy", "FAT",     "HPFS",    "Invalid", "Novell",    "CD ROM",
    "Network", "NTFS",   "Unknown", "TVFS",    "Linux Ext2",
};

// The category of drive `letter` (either case); kUnknown for a category that
// has no name.
platform::DriveCategory DriveTypeOf(RunContext& run, char letter);

// The drive line's text: "Drive Type : " and the category name.
std::string DriveTypeLine(RunContext& run, char letter);

}  // namespace zorv::app
