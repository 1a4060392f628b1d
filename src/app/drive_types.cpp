/*
 * Maps a drive letter to a category that is sure to have a name, and from there to display text.
 */
#include "app/drive_types.h"

#include <string>

#include "common/ascii_case.h"

namespace zorv::app {

platform::DriveCategory DriveTypeOf(RunContext& run, char letter) {
  const platform::DriveCategory category = run.platform.DriveCategoryOf(common::UpperAsciiChar(letter));
  // Keeps the later index into kDriveTypeNames within the array: a value equal to
  // kDriveCategoryCount becomes kUnknown.
  const int index = static_cast<int>(category);
  const bool named = index >= 0 && index < platform::kDriveCategoryCount;
  return named ? category : platform::DriveCategory::kUnknown;
}

std::string DriveTypeLine(RunContext& run, char letter) {
  return "Drive Type : " + std::string(kDriveTypeNames[static_cast<int>(DriveTypeOf(run, letter))]);
}

}  // namespace zorv::app
