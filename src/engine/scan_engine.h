// The scan engine's entry point: one file in, its verdict text out.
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
// file, the platform files are opened through, and the index of the base
// files are matched against. One per run; the buffers are allocated once,
// here.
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

// The verdict of one file and, when it has one, what the scan's open knew
// of the object it read: a deletion the verdict calls for removes that
// object or nothing (Platform::RemoveScannedFile).
struct ScanOutcome {
  std::string verdict;
  // Nothing for an empty verdict, an unread file, or settings that do not
  // keep it.
  std::optional<platform::ScannedObject> scanned;
};

// Classifies the file, matches it against the base in base order, then runs
// the script heuristic of its kind and the COM heuristic. Returns the verdict
// text: empty when nothing was found; ": infected NAME", ": suspicion NAME"
// or " : suspicion COM.Virus" for a finding; " - I/O error" when a script
// heuristic could not read the file; for a file left unread, " : no scan"
// (no-scan extension with "EXT"), "0 size" (empty), ": I/O open error (N) "
// or ": I/O read error (N) " with the system's error number.
//
// `recordCount` is the number of records loaded; the pass over the base
// also ends at the first failed read, so 0 or -1 reads until then. The base
// is left with its error state cleared and rewound.
// The file is reached as Platform::OpenInTree reaches a walked file, by
// every open of the scan.
ScanOutcome ScanFile(ScanEngine& engine, base::VirusBase& base, std::int32_t recordCount,
                     platform::WalkedName file, ScanSettings settings);

// ScanFile on one of several threads that share the base and its index:
// `engine` is this thread's own, `index` the index of `base` (built before the
// threads start), and the base is only read.
ScanOutcome ScanFileSharingBase(ScanEngine& engine, const base::VirusBase& base,
                                const BaseIndex& index, std::int32_t recordCount,
                                platform::WalkedName file, ScanSettings settings);

// Signature matching of a classified file: its kind and samples in, the
// verdict of the first matching record (or an empty text) out.
using SignatureMatcher = std::function<std::string(FileKind, const SampleBuffers&)>;

// ScanFile with its signature matching done by `match`, which ScanFile
// itself gives the base's index; a benchmark sets other matchers beside it.
ScanOutcome ScanFileMatchedBy(ScanEngine& engine, platform::WalkedName file, ScanSettings settings,
                              const SignatureMatcher& match);

}  // namespace zorv::engine
