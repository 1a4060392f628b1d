/*
 * Looks up file extensions in two fixed lists by exact, case-sensitive comparison. The lookups
 * fold no case themselves, so a path has to go through UpperExtensionOf first and its result is
 * what they expect.
 */
#include "engine/extension_lists.h"

#include <algorithm>

#include "common/name_parts.h"
#include "engine/scan_engine.h"
#include "common/ascii_case.h"

namespace zorv::engine {

// The size must equal the number of entries: a larger one would add empty views, and the empty
// result UpperExtensionOf gives for a missing extension would then match.
const std::array<std::string_view, 51> ExecutableExtensions = {
    ".COM", ".EXE", ".SYS", ".BAT", ".BIN", ".DRV", ".PGM", ".DLL", ".VXD", ".386",
    ".PRG", ".CPL", ".WDM", ".OCX", ".SCR", ".HLP", ".OBJ", ".DOC", ".HTM", ".DPL",
    ".VBS", ".VBE", ".JS",  ".CL",  ".INI", ".CLA", ".CMD", ".DOT", ".DWG", ".EML",
    ".FON", ".FPM", ".HTA", ".HTM", ".HTT", ".INI", ".JSE", ".LNK", ".MBX", ".MD*",
    ".MSI", ".OTM", ".OV*", ".PHP", ".PHT", ".PIF", ".PLG", ".RTF", ".SHS", ".TSP",
    ".XLS",
};

const std::array<std::string_view, 18> NoScanExtensions = {
    ".RAR", ".ZIP", ".ARJ", ".HA",  ".CAB", ".ASM", ".PAS", ".TPU", ".TPP",
    ".TPL", ".PKT", ".LOG", ".BMP", ".WAV", ".MP3", ".MPG", ".AVI", ".TTF",
};

namespace {

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& list, std::string_view upperExtension) {
  return std::find(list.begin(), list.end(), upperExtension) != list.end();
}

}  // namespace

bool IsExecutableExtension(std::string_view upperExtension) {
  return Contains(ExecutableExtensions, upperExtension);
}

bool IsNoScanExtension(std::string_view upperExtension) {
  return Contains(NoScanExtensions, upperExtension);
}

std::string_view UpperExtensionOf(std::string_view path, std::string_view separators,
                                  ExtensionBuffer& buffer) {
  const std::string_view extension = common::SplitName(path, separators).extension;
  // Must precede the copy, which has no bound of its own; eight characters with the dot still fit,
  // nine do not.
  if (extension.size() > buffer.size()) return {};
  std::transform(extension.begin(), extension.end(), buffer.begin(),
                 common::UpperAsciiChar);
  // The view points into the caller's buffer, so refilling that buffer changes it.
  return std::string_view(buffer.data(), extension.size());
}

}  // namespace zorv::engine
