// The scan engine's entry point: one file in, its verdict text out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/virus_base.h"
#include "platform/platform.h"

namespace zorv::engine {

struct ScanSettings {
  bool allFiles = true;       // false with "EXT": only executables are scanned
  bool maxHeuristic = false;  // heuristic level 2 with "H2"
};

// True when `upperExtension` (dot included, upper-cased) is one of the
// extensions of the executables-only file set.
bool IsExecutableExtension(std::string_view upperExtension);

// The engine's per-run state: the three sample buffers and the working
// values of classification, refilled for every file. One per run.
class ScanEngine {
 public:
  explicit ScanEngine(platform::Platform& platform);
  // (members are the engine's own)
};

// Classifies the file, matches it against the base in base order, then runs
// the script heuristic of its kind and the COM heuristic. Returns the verdict
// text (empty when nothing was found). Defined with the engine.
std::string ScanFile(ScanEngine& engine, base::VirusBase& base, std::int32_t recordCount,
                     std::string_view path, ScanSettings settings);

}  // namespace zorv::engine
