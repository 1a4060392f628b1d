/*
 * Shortens long names for the progress line: the directory part gives way to a short mark, while
 * the extension is kept whole. Lengths are bytes, not screen columns.
 */
#include "app/name_display.h"

#include "common/name_parts.h"

namespace zorv::app {
namespace {

constexpr std::size_t kShownWholeBelow = 55;
constexpr std::size_t kLongestNameAndExtension = 55;
constexpr std::size_t kNameCut = 40;
constexpr std::string_view kCutMark = "[...]";
constexpr std::string_view kElision = "...";

// Reads the first character, so the name must not be empty; DisplayName comes here only with 55
// bytes or more.
std::string ElidedDirectory(std::string_view fullName, const platform::Platform& platform) {
  const char separator = platform.DirectorySeparator();
  if (separator == '\\') {
    // Names with drive letters keep the drive: "C:\...\".
    return std::string(1, fullName.front()) + ":\\...\\";
  }
  const bool absolute = platform.Separators().find(fullName.front()) != std::string_view::npos ||
                        (fullName.size() > 1 && fullName[1] == ':');
  std::string elided = absolute ? std::string(1, separator) : std::string();
  elided += kElision;
  elided += separator;
  return elided;
}

}  // namespace

std::string DisplayName(std::string_view fullName, const platform::Platform& platform) {
  if (fullName.size() < kShownWholeBelow) return std::string(fullName);
  const common::NameParts parts = common::SplitName(fullName, platform.Separators());
  std::string shown = ElidedDirectory(fullName, platform);
  // A 60-byte name with a 4-byte extension makes 64, so 40 + 5 + 4 = 49 bytes follow the directory
  // mark; 51 and 4 make exactly 55 and stay whole.
  if (parts.name.size() + parts.extension.size() > kLongestNameAndExtension) {
    shown += parts.name.substr(0, kNameCut);
    shown += kCutMark;
  } else {
    shown += parts.name;
  }
  shown += parts.extension;
  return shown;
}

}  // namespace zorv::app
