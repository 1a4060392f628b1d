#include "app/walk.h"

#include <array>
#include <memory>
#include <string>

#include "app/walk_events.h"
#include "common/ascii_case.h"
#include "common/name_parts.h"
#include "engine/scan_engine.h"
#include "platform/name_rules.h"

namespace zorv::app {
namespace {

constexpr std::size_t kLongestName = 255;
constexpr std::string_view kEveryEntry = "*.*";
constexpr std::string_view kNameTooLong = " : I/O name too long ";

// The display names of the drive categories, indexed by
// platform::DriveCategory.
constexpr std::array<std::string_view, platform::kDriveCategoryCount> kDriveTypeNames = {
    "Floppy", "FAT",     "HPFS",    "Invalid", "Novell",    "CD ROM",
    "Network", "NTFS",   "Unknown", "TVFS",    "Linux Ext2",
};

// The category of drive `letter` (either case); kUnknown for a category that
// has no name.
platform::DriveCategory DriveTypeOf(RunContext& run, char letter) {
  const platform::DriveCategory category = run.platform.DriveCategoryOf(common::UpperAsciiChar(letter));
  const int index = static_cast<int>(category);
  const bool named = index >= 0 && index < platform::kDriveCategoryCount;
  return named ? category : platform::DriveCategory::kUnknown;
}

bool IsDirectoryOrLabel(std::uint32_t attributes) {
  return (attributes & (platform::kAttrDirectory | platform::kAttrVolumeLabel)) != 0;
}

// Whether `path` already ends a directory part. ":" ends a drive letter,
// not a directory, so "C:" is walked from its root.
bool EndsWithDirectorySeparator(RunContext& run, std::string_view path) {
  return !path.empty() && path.back() != ':' &&
         run.platform.Separators().find(path.back()) != std::string_view::npos;
}

// Whether a full name fits the limit of a name. A longer one is passed over
// with its line, never cut: a cut name could name another file.
bool FitsNameLimit(WalkEvents& events, std::string_view fullName) {
  if (fullName.size() <= kLongestName) return true;
  events.Problem(fullName, kNameTooLong);
  return false;
}

// A file found: handed on when it passes the file set and fits the limit
// of a name.
void HandleEntry(WalkEvents& events, platform::WalkedEntry& file) {
  if (!PassesFileSet(events.run(), file.name()) || !FitsNameLimit(events, file.name())) return;
  events.File(file);
}

// Whether the directory `directory` (ending with its separator) exists: a
// drive root when its drive does, any other directory as an entry of its
// parent with that very name. A mask that matched no file is no directory,
// even where it matches the names of directories.
bool DirectoryExists(RunContext& run, std::string_view directory) {
  const std::string_view name = directory.substr(0, directory.size() - 1);
  if (name.empty()) return true;
  if (name.size() == 2 && name[1] == ':') {
    return platform::InDriveSet(run.platform.LogicalDrives(), common::UpperAsciiChar(name[0]));
  }
  const std::size_t parentLength = common::SplitName(name, run.platform.Separators()).directory.size();
  const std::string lastComponent = common::UpperAscii(name.substr(parentLength));
  auto search = run.platform.FindFirst(name);
  platform::DirEntry entry;
  while (search && search->Next(&entry)) {
    if ((entry.attributes & platform::kAttrDirectory) != 0 &&
        common::UpperAscii(entry.name) == lastComponent) {
      return true;
    }
  }
  return false;
}

// A directory that cannot be listed: its line, when it exists. A target
// that names nothing is no error.
void ListingFailed(WalkEvents& events, const platform::WalkedEntry& directory,
                   platform::Status status) {
  if (DirectoryExists(events.run(), directory.name())) {
    events.Problem(directory.name(), " : I/O list error (" + std::to_string(status.code) + ") ");
  }
}

// Hands on the files of `directory` that match `pattern`.
void WalkFiles(WalkEvents& events, platform::WalkedEntry& directory, std::string_view pattern) {
  platform::Status status;
  auto files = events.run().platform.ListEntries(directory, pattern, platform::TreeListing::kFiles,
                                                 &status);
  if (!status.ok()) {
    ListingFailed(events, directory, status);
    return;
  }
  platform::WalkedEntry file;
  while (files && files->Next(&file)) {
    if (!IsDirectoryOrLabel(file.attributes())) HandleEntry(events, file);
  }
}

// Walks the directory `directory`, whose name ends with its separator: its
// files, then its subdirectories, skipping those whose names begin with
// ".". Each is listed anew for the second pass.
void WalkDirectory(WalkEvents& events, platform::WalkedEntry& directory) {
  events.BeforeListing();
  WalkFiles(events, directory, kEveryEntry);
  platform::WalkedEntry entry;
  auto subdirectories = events.run().platform.ListEntries(
      directory, kEveryEntry, platform::TreeListing::kDirectories, nullptr);
  while (subdirectories && subdirectories->Next(&entry)) {
    if ((entry.attributes() & platform::kAttrDirectory) == 0 || entry.leaf().starts_with('.')) {
      continue;
    }
    const std::string_view name = entry.name();
    if (FitsNameLimit(events, name.substr(0, name.size() - 1))) WalkDirectory(events, entry);
  }
}

// WalkPath with the walk's events going to `events`.
void WalkPathInto(WalkEvents& events, std::string_view path) {
  RunContext& run = events.run();
  // A target over the limit is refused whole, like an over-long entry.
  if (!FitsNameLimit(events, path)) return;
  auto search = run.platform.FindFirst(path);
  platform::DirEntry found;
  bool foundFile = false;
  while (search && !foundFile && search->Next(&found)) foundFile = !IsDirectoryOrLabel(found.attributes);
  search.reset();

  if (!foundFile) {
    std::string directoryName(path);
    if (!EndsWithDirectorySeparator(run, directoryName)) directoryName += run.platform.DirectorySeparator();
    auto directory = platform::WalkedEntry::UserNamed(directoryName);
    WalkDirectory(events, directory);
    return;
  }
  const std::string_view directoryName = common::SplitName(path, run.platform.Separators()).directory;
  const std::string_view leaf = path.substr(directoryName.size());
  if (!platform::HasWildcards(leaf)) {
    // The file the target names, as the user named it: a link there is
    // followed for the scan.
    auto file = platform::WalkedEntry::UserNamed(std::string(directoryName) + found.name, found.size);
    HandleEntry(events, file);
    return;
  }
  // A mask: the matching files of the directory it names.
  auto directory = platform::WalkedEntry::UserNamed(directoryName);
  WalkFiles(events, directory, leaf);
}

}  // namespace

void WalkPath(RunContext& run, std::string_view path) {
  WalkEvents events(run);
  events.Walk([path](WalkEvents& found) { WalkPathInto(found, path); });
}

bool PassesFileSet(RunContext& run, std::string_view fullName) {
  if (run.options.allFiles) return true;
  const auto extension = common::SplitName(fullName, run.platform.Separators()).extension;
  return engine::IsExecutableExtension(common::UpperAscii(extension));
}

void ScanAllDrives(RunContext& run, std::uint32_t drives) {
  platform::Platform& console = run.platform;
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    if (!platform::InDriveSet(drives, letter)) continue;
    console.EndLine();
    console.Write(DriveTypeLine(run, letter));
    console.EndLine();
    WalkPath(run, console.HostSpelling(std::string(1, letter) + ":"));
  }
}

std::string DriveTypeLine(RunContext& run, char letter) {
  return "Drive Type : " + std::string(kDriveTypeNames[static_cast<int>(DriveTypeOf(run, letter))]);
}

}  // namespace zorv::app
