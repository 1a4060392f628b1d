// The walk over a target: a drive, a directory with its subdirectories, a
// single file or a file mask; the walk over every drive with the drive type
// lines; and the file set that decides which files are scanned.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/run_context.h"

namespace zorv::app {

// Walks `path` as walk::WalkPath does, skipping subdirectories whose names
// begin with ".". Every file that passes the file set goes to HandleFile
// and is counted with the size of its entry. A directory that exists but
// cannot be listed, and an entry whose full name would exceed 255 bytes,
// are passed over with a line on the console and in the report and counted
// as I/O errors. Names are never cut.
void WalkPath(RunContext& run, std::string_view path);

// True when the file is to be scanned: every file with "ALL" (the default),
// only executables by their extension with "EXT".
bool PassesFileSet(RunContext& run, std::string_view fullName);

// Walks every drive of `drives` (bit n for letter 'A' + n) from C: to Z:,
// each after its drive type line on the console, from the drive's root as
// the host spells it (Tree::HostSpelling).
void ScanAllDrives(RunContext& run, std::uint32_t drives);

// The drive line's text: "Drive Type : " and the name of the category of
// drive `letter` (either case); "Unknown" for a category that has no name.
std::string DriveTypeLine(RunContext& run, char letter);

}  // namespace zorv::app
