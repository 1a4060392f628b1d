/*
 * Decides from the options and the name alone whether a file belongs to the scan.
 */
#include "common/name_parts.h"
#include "engine/scan_engine.h"
#include "common/ascii_case.h"
#include "app/walk.h"

namespace zorv::app {

bool PassesFileSet(RunContext& run, std::string_view fullName) {
  if (run.options.allFiles) return true;
  // Upper-cased before the test, so "a.com" and "A.COM" get the same answer.
  const auto extension = common::SplitName(fullName, run.platform.Separators()).extension;
  return engine::IsExecutableExtension(common::UpperAscii(extension));
}

}  // namespace zorv::app
