// The extension lists of the file set, and the upper-casing of a path's
// extension that every comparison with them goes through.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zorv::engine {

// Scanned when only executables are scanned. ".HTM" and ".INI" stand twice;
// a "*" is an ordinary character, so ".MD*" matches only ".MD*".
extern const std::array<std::string_view, 51> ExecutableExtensions;
// Not read at all when only executables are scanned.
extern const std::array<std::string_view, 18> NoScanExtensions;

bool IsNoScanExtension(std::string_view upperExtension);

// Longer than any extension in the lists or the script overrides.
inline constexpr std::size_t kListedExtensionCapacity = 8;
using ExtensionBuffer = std::array<char, kListedExtensionCapacity>;

// The extension of `path` (from the last "." after the last of
// `separators`, dot included), upper-cased into `buffer`. An extension too
// long for the buffer is in no list and comes back empty, as does a missing one.
std::string_view UpperExtensionOf(std::string_view path, std::string_view separators,
                                  ExtensionBuffer& buffer);

}  // namespace zorv::engine
