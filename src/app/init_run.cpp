/*
 * Resets base, counts and switches, so parsed options must be stored afterwards.
 */
#include "app/run_services.h"

namespace zorv::app {

void InitRun(RunContext& run) {
  run.virusBase.Release();
  run.stats = ScanStats{};
  run.recordCount = 0;
  run.options = ScanOptions{};
}

}  // namespace zorv::app
