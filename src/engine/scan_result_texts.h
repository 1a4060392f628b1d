// The fixed parts of the verdict texts the engine returns. The caller tells
// infections from suspicions by "infected" and "suspi" inside a text, and
// counts a text that begins with ": I/O " or equals " - I/O error" as a file
// that could not be examined; no detection text begins like those.
#pragma once

#include <string_view>

namespace zorv::engine {

inline constexpr std::string_view kInfectedPrefix = ": infected ";
inline constexpr std::string_view kSuspicionPrefix = ": suspicion ";
inline constexpr std::string_view kComSuspicion = " : suspicion COM.Virus";

// Files that classification left unread.
inline constexpr std::string_view kNoScanText = " : no scan";
inline constexpr std::string_view kEmptyFileText = "0 size";
inline constexpr std::string_view kOpenErrorPrefix = ": I/O open error (";
inline constexpr std::string_view kReadErrorPrefix = ": I/O read error (";
inline constexpr std::string_view kIoErrorSuffix = ") ";

}  // namespace zorv::engine
