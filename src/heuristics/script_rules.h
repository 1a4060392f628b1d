// The three script rule tables and the block sizes their heuristics read in.
// Each table is plain constant data in its own file, in match order.
#pragma once

#include <cstddef>

#include "heuristics/script_rule.h"

namespace zorv::heuristics {

inline constexpr std::size_t kVbsBlockSize = 80;
inline constexpr std::size_t kMircBlockSize = 60;
inline constexpr std::size_t kBatchBlockSize = 80;

extern const RuleTable VbsRules;
extern const RuleTable MircRules;
extern const RuleTable BatchRules;

}  // namespace zorv::heuristics
