#include "heuristics/script_heuristics.h"

#include "heuristics/script_frame.h"
#include "heuristics/script_rules.h"

namespace zorv::heuristics {

// Each table is upper-cased on its first use and kept for the run.

std::string_view CheckVbsScript(platform::Platform& platform, std::string_view fileName,
                                HeuristicLevel level) {
  static const UpperCasedRules rules(VbsRules);
  return ScanScriptFile(platform, fileName, kVbsBlockSize, rules, level);
}

std::string_view CheckMircScript(platform::Platform& platform, std::string_view fileName,
                                 HeuristicLevel level) {
  static const UpperCasedRules rules(MircRules);
  return ScanScriptFile(platform, fileName, kMircBlockSize, rules, level);
}

std::string_view CheckBatchFile(platform::Platform& platform, std::string_view fileName,
                                HeuristicLevel level) {
  static const UpperCasedRules rules(BatchRules);
  return ScanScriptFile(platform, fileName, kBatchBlockSize, rules, level);
}

}  // namespace zorv::heuristics
