#include "app/engine_scanner.h"

namespace zorv::app {

std::string EngineScanner::ScanFile(RunContext& run, platform::WalkedName file) {
  return engine::ScanFile(engine_, run.virusBase, run.recordCount, file,
                          {run.options.allFiles, run.options.maxHeuristic});
}

void EngineScanner::BaseLoaded(const RunContext& run) {
  engine_.IndexOf(run.virusBase);
}

}  // namespace zorv::app
