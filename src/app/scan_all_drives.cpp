/*
 * Walks the drives of a given set in letter order, showing each one's type line first.
 */
#include <string>

#include "app/drive_types.h"
#include "app/walk.h"

namespace zorv::app {

void ScanAllDrives(RunContext& run, std::uint32_t drives) {
  platform::Platform& console = run.platform;
  // Starts at C, so A and B are skipped even when the set holds them.
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    if (!platform::InDriveSet(drives, letter)) continue;
    console.EndLine();
    console.Write(DriveTypeLine(run, letter));
    console.EndLine();
    WalkPath(run, std::string(1, letter) + ":");
  }
}

}  // namespace zorv::app
