#include "app/engine_scanner.h"

namespace zorv::app {

std::string EngineScanner::ScanFile(RunContext& run, std::string_view fullName) {
  return engine::ScanFile(engine_, run.virusBase, run.recordCount, fullName,
                          {run.options.allFiles, run.options.maxHeuristic});
}

}  // namespace zorv::app
