// The scan engine's entry point: one open file in, what its scan found out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/virus_base.h"
#include "engine/base_index.h"
#include "engine/file_kind.h"
#include "engine/sample_buffers.h"
#include "engine/scan_result.h"
#include "platform/platform.h"

namespace zorv::engine {

struct ScanSettings {
  bool allFiles = true;       // false with "EXT": only executables are scanned
  bool maxHeuristic = false;  // heuristic level 2 with "H2"
  // A finding may be deleted ("E", "DS"): its outcome keeps what the open
  // knew of the object, which holds a descriptor of it until it goes.
  bool keepScanned = false;
};

// True when `upperExtension` (dot included, upper-cased) is one of the
// extensions of the executables-only file set.
bool IsExecutableExtension(std::string_view upperExtension);

// The engine's per-run state: the three sample buffers, refilled for every
// file, the platform whose names the files have, and the index of the base
// files are matched against. One per thread that scans; the buffers are
// allocated once, here.
class ScanEngine {
 public:
  explicit ScanEngine(platform::Platform& platform);

  [[nodiscard]] platform::Platform& platform() const { return platform_; }
  [[nodiscard]] SampleBuffers& samples() const { return *samples_; }
  // The index of `base` as it is now: the one built last when the base has
  // not changed since, otherwise a new one, which replaces it. A run builds
  // it once, after loading, before the first file, on up to `threads`
  // threads.
  const BaseIndex& IndexOf(const base::VirusBase& base, std::size_t threads = 1);

 private:
  platform::Platform& platform_;
  std::unique_ptr<SampleBuffers> samples_;
  BaseIndex index_;
};

// What the scan of one file found and, when it found something, what the
// scan's open knew of the object it read: a deletion the finding calls for
// removes that object or nothing (Tree::RemoveScannedFile).
struct ScanOutcome {
  ScanResult result;
  // Nothing for nothing found, an unread file, or settings that do not
  // keep it.
  std::optional<platform::ScannedObject> scanned;
};

// Signature matching of a classified file: its kind and samples in, the
// finding of the first matching record (or nothing found) out.
using SignatureMatcher = std::function<ScanResult(FileKind, const SampleBuffers&)>;

// The matcher of a loaded base (MatchBase): `index` is that of `base`, built
// before the first scan; both are only read, so that the scans of several
// threads share them, and must outlive the matcher.
SignatureMatcher MatcherOf(const base::VirusBase& base, const BaseIndex& index,
                           std::int32_t recordCount);

// Scans the open `file`, found under `name`, whose extension alone counts:
// classifies it, matches it with `match`, then runs the script heuristic of
// its kind over the same file and the COM heuristic, whose suspicion comes
// last. A file left unread is kNoScan (a no-scan extension with "EXT"),
// kEmpty or kReadFailed; a data file that "EXT" leaves unmatched is
// nothing found. The caller opened the file and closes it.
ScanOutcome ScanFile(ScanEngine& engine, platform::File& file, std::string_view name,
                     ScanSettings settings, const SignatureMatcher& match);

// The outcome of a file whose open failed with `status`.
ScanOutcome UnopenedFile(platform::Status status);

}  // namespace zorv::engine
