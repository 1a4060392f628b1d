#include "heuristics/script_heuristics.h"

#include "heuristics/script_frame.h"
#include "heuristics/script_rules.h"

namespace zorv::heuristics {

// Each table is upper-cased on its first use and kept for the run.

std::string_view CheckVbsScript(platform::File& file, HeuristicLevel level) {
  static const UpperCasedRules rules(VbsRules);
  return ScanScriptFile(file, kVbsBlockSize, rules, level);
}

std::string_view CheckMircScript(platform::File& file, HeuristicLevel level) {
  static const UpperCasedRules rules(MircRules);
  return ScanScriptFile(file, kMircBlockSize, rules, level);
}

std::string_view CheckBatchFile(platform::File& file, HeuristicLevel level) {
  static const UpperCasedRules rules(BatchRules);
  return ScanScriptFile(file, kBatchBlockSize, rules, level);
}

}  // namespace zorv::heuristics
