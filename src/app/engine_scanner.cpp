#include "app/engine_scanner.h"

#include <algorithm>

namespace zorv::app {
namespace {

// Files handed to each worker ahead of the walk: enough that a file that
// takes long (a large script, a slow disk) holds up neither the walk nor the
// other workers while the run waits for its verdict to handle it in order.
constexpr std::size_t kFilesAheadPerWorker = 64;

engine::ScanSettings SettingsOf(const RunContext& run) {
  return {run.options.allFiles, run.options.maxHeuristic,
          run.options.deleteInfected || run.options.deleteSuspicious};
}

}  // namespace

EngineScanner::EngineScanner(platform::Platform& platform)
    : EngineScanner(platform, platform.UsableCores()) {}

EngineScanner::EngineScanner(platform::Platform& platform, std::size_t workers)
    : engine_(platform), workers_(workers) {}

engine::ScanOutcome EngineScanner::ScanFile(RunContext& run, platform::WalkedName file) {
  if (pool_ && pool_->NextIs(file)) return pool_->TakeNext();
  return engine::ScanFile(engine_, run.virusBase, run.recordCount, file, SettingsOf(run));
}

void EngineScanner::BaseLoaded(const RunContext& run) {
  const engine::BaseIndex& index = engine_.IndexOf(run.virusBase, workers_);
  if (workers_ < 2) return;
  // The workers share the base and its index, built here before any of them
  // starts, and only read them.
  const base::VirusBase& base = run.virusBase;
  const std::int32_t recordCount = run.recordCount;
  const engine::ScanSettings settings = SettingsOf(run);
  pool_ = std::make_unique<engine::ScanPool>(
      engine_.platform(), workers_, FilesAhead(),
      [&base, &index, recordCount, settings](engine::ScanEngine& own, platform::WalkedName walked) {
        return engine::ScanFileSharingBase(own, base, index, recordCount, walked, settings);
      });
  // Without threads every file is scanned when it is handled.
  if (pool_->workers() == 0) pool_.reset();
}

std::size_t EngineScanner::FilesAhead() const {
  if (workers_ < 2) return 0;
  return std::min(platform::kMaxFilesAhead, kFilesAheadPerWorker * workers_);
}

void EngineScanner::ScanAhead(RunContext& /*run*/, platform::WalkedName file) {
  if (pool_) pool_->Submit(file);
}

}  // namespace zorv::app
