#include "engine/file_name.h"
#include "engine/scan_engine.h"
#include "heuristics/upper_ascii.h"
#include "app/walk.h"

namespace zorv::app {

bool PassesFileSet(RunContext& run, std::string_view fullName) {
  if (run.options.allFiles) return true;
  const auto extension = engine::SplitName(fullName, run.platform.Separators()).extension;
  return engine::IsExecutableExtension(heuristics::UpperAscii(extension));
}

}  // namespace zorv::app
