// What one scan run shares between its parts: the options, the counters,
// the base in memory, the report file, the last key and the file scanner.
// One RunContext lives for the whole run; the parts receive it instead of
// reaching for globals, so a run can be driven in-process over a test
// platform. What only one part of the run needs is handed to it directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/options.h"
#include "base/virus_base.h"
#include "engine/scan_engine.h"
#include "platform/platform.h"
#include "walk/ordered_walk.h"
#include "walk/walk_queue.h"

namespace zorv::app {

// The run counters. Byte totals are 64-bit: a 32-bit total turns negative
// past 2 GB.
struct ScanStats {
  std::int32_t filesScanned = 0;
  std::int64_t bytesScanned = 0;
  std::int32_t infectedFiles = 0;
  std::int32_t suspiciousFiles = 0;
  // Files and directories that could not be examined (unreadable files,
  // unlistable directories, over-long names).
  std::int32_t ioErrors = 0;
  // Local date and time of the start mark in milliseconds since day 1 of
  // year 1; 0 until TakeStartMark.
  std::int64_t startMark = 0;
};

struct RunContext;

// Scans one file and returns what it found. The run sequence plugs in the
// scan engine; tests plug in doubles with chosen findings.
class FileScanner {
 public:
  virtual ~FileScanner() = default;
  // `run` supplies the base, the record count and the options; `file` the
  // walked entry and what its open gave. The finding comes with what the
  // open knew of the object it read, which a deletion the finding calls
  // for needs.
  virtual engine::ScanOutcome ScanFile(RunContext& run, const walk::OpenedFile& file) = 0;
  // Called once the base is loaded and its count shown, before the first
  // file: the scanner may prepare what it derives from the base.
  virtual void BaseLoaded(const RunContext& /*run*/) {}

  // Scanning ahead. A scanner that scans on other threads says on how many
  // (2 or more; 0, the default, has every file scanned by ScanFile when it
  // is handled and the walk run on the run's thread), how many files may
  // wait ahead of the one handled, and the scan each of those threads runs
  // with an engine of its own, which reads nothing of the run that the
  // run's thread changes. Asked once the base is loaded.
  [[nodiscard]] virtual std::size_t Workers() const { return 0; }
  [[nodiscard]] virtual std::size_t FilesAhead() const { return 0; }
  [[nodiscard]] virtual walk::WorkerScan WorkerScanFunction() const { return {}; }
};

// The report file while it is open.
struct ReportFile {
  std::unique_ptr<platform::File> file;
};

struct RunContext {
  explicit RunContext(platform::Platform& p) : platform(p) {}

  platform::Platform& platform;
  ScanOptions options;
  ScanStats stats;
  base::VirusBase virusBase;
  std::int32_t recordCount = 0;  // -1 when no base file was found
  std::uint8_t lastKey = 0;
  std::string updateText;  // from the control file, shown after the count
  std::string updateTag;
  ReportFile report;
  FileScanner* scanner = nullptr;
  // The walk under way, which every end of a run stops first.
  walk::OrderedWalk* walkAhead = nullptr;
};

}  // namespace zorv::app
