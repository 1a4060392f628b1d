#include "app/engine_scanner.h"

#include <algorithm>

namespace zorv::app {
namespace {

// Files handed to each worker ahead of the walk: enough that a file that
// takes long (a large script, a slow disk) holds up neither the walk nor the
// other workers while the run waits for its verdict to handle it in order.
constexpr std::size_t kFilesAheadPerWorker = 64;

// Scans the opened walked file; a file that could not be opened gets its
// open error.
engine::ScanOutcome ScanOpened(engine::ScanEngine& engine, const walk::OpenedFile& opened,
                               engine::ScanSettings settings,
                               const engine::SignatureMatcher& match) {
  if (opened.file == nullptr) return engine::UnopenedFile(opened.status);
  return engine::ScanFile(engine, *opened.file, opened.entry.name(), settings, match);
}

engine::ScanSettings SettingsOf(const RunContext& run) {
  return {run.options.allFiles, run.options.maxHeuristic,
          run.options.deleteInfected || run.options.deleteSuspicious};
}

}  // namespace

EngineScanner::EngineScanner(platform::Platform& platform)
    : EngineScanner(platform, platform.process().UsableCores()) {}

EngineScanner::EngineScanner(platform::Platform& platform, std::size_t workers)
    : engine_(platform), workers_(workers) {}

engine::ScanOutcome EngineScanner::ScanFile(RunContext& /*run*/, const walk::OpenedFile& file) {
  return ScanOpened(engine_, file, settings_, match_);
}

void EngineScanner::BaseLoaded(const RunContext& run) {
  // The base and its index, built here before any worker starts, are only
  // read by the scans: the workers share them.
  match_ = engine::MatcherOf(run.virusBase, engine_.IndexOf(run.virusBase, workers_),
                             run.recordCount);
  settings_ = SettingsOf(run);
}

std::size_t EngineScanner::FilesAhead() const {
  return std::min(platform::kMaxFilesAhead, kFilesAheadPerWorker * Workers());
}

walk::WorkerScan EngineScanner::WorkerScanFunction() const {
  return [this](engine::ScanEngine& own, const walk::OpenedFile& file) {
    return ScanOpened(own, file, settings_, match_);
  };
}

}  // namespace zorv::app
