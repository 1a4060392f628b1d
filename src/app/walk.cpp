#include "app/walk.h"

#include <array>
#include <memory>
#include <string>

#include "app/walk_events.h"
#include "common/ascii_case.h"
#include "common/name_parts.h"
#include "engine/scan_engine.h"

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

bool IsDirectoryOrLabel(const platform::DirEntry& entry) {
  return (entry.attributes & (platform::kAttrDirectory | platform::kAttrVolumeLabel)) != 0;
}

// Whether `path` already ends a directory part. ":" ends a drive letter,
// not a directory, so "C:" is walked from its root.
bool EndsWithDirectorySeparator(RunContext& run, std::string_view path) {
  return !path.empty() && path.back() != ':' &&
         run.platform.Separators().find(path.back()) != std::string_view::npos;
}

// Whether a full name fits the limit of a name. A longer one is passed over
// with its line, never cut: a cut name could name another file.
bool FitsNameLimit(WalkEvents& events, const std::string& fullName) {
  if (fullName.size() <= kLongestName) return true;
  events.Problem(fullName, kNameTooLong);
  return false;
}

// `trustedPrefix` is the length of the directory part the target named.
// `fullName` is the caller's room for the entry's full name, reused from
// one entry to the next.
void HandleEntry(WalkEvents& events, std::string_view directory, const platform::DirEntry& entry,
                 std::size_t trustedPrefix, std::string& fullName) {
  fullName.assign(directory).append(entry.name);
  if (!PassesFileSet(events.run(), fullName) || !FitsNameLimit(events, fullName)) return;
  events.File(fullName, trustedPrefix, entry.size, entry.sizeLater);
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

// What a walk through a directory tree reuses from one directory to the
// next, so that a directory costs no allocation once the rooms fit.
struct WalkRooms {
  std::string path;      // the directory walked, ending with its separator
  std::string fullName;  // the entry at hand
  platform::DirEntry entry;
};

// Lists the directory `rooms.path` with the pattern of every entry.
std::unique_ptr<platform::DirSearch> ListDirectory(RunContext& run, WalkRooms& rooms,
                                                   std::size_t trustedPrefix,
                                                   platform::TreeListing listing,
                                                   platform::Status* status) {
  const std::size_t directoryLength = rooms.path.size();
  rooms.path += kEveryEntry;
  auto search = run.platform.FindFirstInTree(rooms.path, trustedPrefix, listing, status);
  rooms.path.resize(directoryLength);
  return search;
}

// Walks the directory `rooms.path`, whose name ends with its separator: its
// files, then its subdirectories. Each is listed anew for the second pass.
// The trusted prefix stays that of the target all the way down. The path is
// as it came when the walk returns.
void WalkDirectory(WalkEvents& events, WalkRooms& rooms, std::size_t trustedPrefix) {
  RunContext& run = events.run();
  platform::Status status;
  const auto fileListing = events.RunsAhead() ? platform::TreeListing::kFilesAhead
                                               : platform::TreeListing::kFiles;
  events.BeforeListing();
  auto files = ListDirectory(run, rooms, trustedPrefix, fileListing, &status);
  if (!status.ok()) {
    // A target that names nothing is no error; a directory that is there
    // but cannot be listed is.
    if (DirectoryExists(run, rooms.path)) {
      events.Problem(rooms.path, " : I/O list error (" + std::to_string(status.code) + ") ");
    }
    return;
  }
  platform::DirEntry& entry = rooms.entry;
  while (files && files->Next(&entry)) {
    if (!IsDirectoryOrLabel(entry)) HandleEntry(events, rooms.path, entry, trustedPrefix, rooms.fullName);
  }
  files.reset();

  auto subdirectories =
      ListDirectory(run, rooms, trustedPrefix, platform::TreeListing::kDirectories, nullptr);
  const std::size_t directoryLength = rooms.path.size();
  // The entry is read before the walk goes down, which reuses it, and read
  // again only once the next one is delivered.
  while (subdirectories && subdirectories->Next(&entry)) {
    if ((entry.attributes & platform::kAttrDirectory) == 0 || entry.name.starts_with('.')) continue;
    rooms.path += entry.name;
    if (FitsNameLimit(events, rooms.path)) {
      rooms.path += run.platform.DirectorySeparator();
      WalkDirectory(events, rooms, trustedPrefix);
    }
    rooms.path.resize(directoryLength);
  }
}

// WalkPath with the walk's events going to `events`.
void WalkPathInto(WalkEvents& events, std::string_view path) {
  RunContext& run = events.run();
  // A target over the limit is refused whole, like an over-long entry.
  if (!FitsNameLimit(events, std::string(path))) return;
  auto search = run.platform.FindFirst(path);
  platform::DirEntry entry;
  bool foundFile = false;
  while (search && !foundFile && search->Next(&entry)) foundFile = !IsDirectoryOrLabel(entry);

  if (!foundFile) {
    WalkRooms rooms;
    rooms.path.assign(path);
    if (!EndsWithDirectorySeparator(run, rooms.path)) rooms.path += run.platform.DirectorySeparator();
    WalkDirectory(events, rooms, rooms.path.size());
    return;
  }
  // A file or a mask: the matching files of the directory part it names. A
  // file the target names itself is the user's whole (a link there is
  // followed for the scan); what a mask matched is the walk's.
  const std::string_view directory = common::SplitName(path, run.platform.Separators()).directory;
  const std::string typedLeaf = common::UpperAscii(path.substr(directory.size()));
  std::string fullName;
  do {
    if (IsDirectoryOrLabel(entry)) continue;
    const bool named = common::UpperAscii(entry.name) == typedLeaf;
    HandleEntry(events, directory, entry, named ? path.size() : directory.size(), fullName);
  } while (search->Next(&entry));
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
