#include "app/walk.h"

#include <array>
#include <string>

#include "app/walk_events.h"
#include "common/ascii_case.h"
#include "common/name_parts.h"
#include "engine/scan_engine.h"
#include "walk/ordered_walk.h"
#include "walk/tree_walk.h"

namespace zorv::app {
namespace {

// The longest full name the walk hands on, in bytes.
constexpr std::size_t kLongestName = 255;

// The display names of the drive categories, indexed by
// platform::DriveCategory.
constexpr std::array<std::string_view, platform::kDriveCategoryCount> kDriveTypeNames = {
    "Floppy", "FAT",     "HPFS",    "Invalid", "Novell",    "CD ROM",
    "Network", "NTFS",   "Unknown", "TVFS",    "Linux Ext2",
};

// The category of drive `letter` (either case); kUnknown for a category that
// has no name.
platform::DriveCategory DriveTypeOf(RunContext& run, char letter) {
  const platform::DriveCategory category = run.platform.tree().DriveCategoryOf(common::UpperAsciiChar(letter));
  const int index = static_cast<int>(category);
  const bool named = index >= 0 && index < platform::kDriveCategoryCount;
  return named ? category : platform::DriveCategory::kUnknown;
}

}  // namespace

void WalkPath(RunContext& run, std::string_view path) {
  const walk::WalkRules rules{kLongestName, true,
                              [&run](std::string_view fullName) { return PassesFileSet(run, fullName); }};
  WalkEvents events(run);
  const FileScanner& scanner = *run.scanner;
  walk::OrderedWalk ordered(run.platform, events, scanner.Workers(), scanner.FilesAhead(),
                            scanner.WorkerScanFunction());
  // Every end of a run stops the walk and its scans first (FinishRun,
  // RuntimeError).
  run.walkAhead = &ordered;
  struct Forget {
    RunContext& run;
    ~Forget() { run.walkAhead = nullptr; }
  } forget{run};
  ordered.Walk(rules, path);
}

bool PassesFileSet(RunContext& run, std::string_view fullName) {
  if (run.options.allFiles) return true;
  const auto extension = common::SplitName(fullName, run.platform.tree().Separators()).extension;
  return engine::IsExecutableExtension(common::UpperAscii(extension));
}

void ScanAllDrives(RunContext& run, std::uint32_t drives) {
  platform::Console& console = run.platform.console();
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    if (!platform::InDriveSet(drives, letter)) continue;
    console.EndLine();
    console.Write(DriveTypeLine(run, letter));
    console.EndLine();
    WalkPath(run, run.platform.tree().HostSpelling(std::string(1, letter) + ":"));
  }
}

std::string DriveTypeLine(RunContext& run, char letter) {
  return "Drive Type : " + std::string(kDriveTypeNames[static_cast<int>(DriveTypeOf(run, letter))]);
}

}  // namespace zorv::app
