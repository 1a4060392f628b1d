#include "app/drive_types.h"

#include <string>

#include "heuristics/upper_ascii.h"

namespace zorv::app {
namespace {

constexpr int kUnknownDriveType = 8;

}  // namespace

int DriveTypeOf(RunContext& run, char letter) {
  const int index = run.platform.DriveCategory(heuristics::UpperAsciiChar(letter));
  const bool known = index >= 0 && static_cast<std::size_t>(index) < kDriveTypeNames.size();
  return known ? index : kUnknownDriveType;
}

std::string DriveTypeLine(RunContext& run, char letter) {
  return "Drive Type : " + std::string(kDriveTypeNames[DriveTypeOf(run, letter)]);
}

}  // namespace zorv::app
