// The engine over files found by name, as the front end hands them over:
// opened as a walk's file, then classified or scanned open, for the tests
// that start from a file's name.
#pragma once

#include <cstdint>
#include <string>

#include "base/virus_base.h"
#include "engine/classify_file.h"
#include "engine/scan_engine.h"
#include "platform/platform.h"

namespace zorv::engine::testing {

// Classifies the file `name` of `platform`; a file that cannot be opened
// counts as one whose first read failed.
inline Classification ClassifyNamed(platform::Platform& platform, SampleBuffers& samples,
                                    const std::string& name, bool allFiles = true) {
  platform::Status status;
  const auto file = platform.OpenInTree(name, name.size(), &status);
  if (file == nullptr) return {FileKind::Data, ReadState::kReadFailed, status.code};
  return ClassifyOpenFile(*file, name, platform.Separators(), samples, allFiles);
}

// Scans the file `name` against the first `recordCount` records of `base`
// as a run does; a file that cannot be opened gets its open error.
inline ScanOutcome ScanNamed(ScanEngine& engine, const base::VirusBase& base,
                             std::int32_t recordCount, const std::string& name,
                             ScanSettings settings = {}) {
  platform::Status status;
  const auto file = engine.platform().OpenInTree(name, name.size(), &status);
  if (file == nullptr) return UnopenedFile(status);
  return ScanFile(engine, *file, name, settings, MatcherOf(base, engine.IndexOf(base), recordCount));
}

}  // namespace zorv::engine::testing
