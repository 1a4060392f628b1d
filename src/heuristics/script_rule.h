// One row of a script rule table, and the heuristic levels it is tried at.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace zorv::heuristics {

// The heuristic level of a run: 1 by default, 2 (the most suspicious) with "H2".
enum class HeuristicLevel { kDefault = 1, kMost = 2 };

// The levels at which a rule is tried at all.
enum class RuleLevels { kBoth, kLevel2Only, kLevel1Only };

inline constexpr std::size_t kMaxMarkers = 3;

struct ScriptRule {
  // One to three texts that must all occur in one block, matched without
  // regard to ASCII case. Unused trailing slots stay empty.
  std::array<std::string_view, kMaxMarkers> markers;
  // Set when the block must also not begin with "REM" (any capitals).
  bool notRemBlock = false;
  RuleLevels levels = RuleLevels::kBoth;
  std::string_view detectionName;
};

using RuleTable = std::span<const ScriptRule>;

constexpr bool TriedAtLevel(RuleLevels levels, HeuristicLevel level) {
  switch (levels) {
    case RuleLevels::kBoth:
      return true;
    case RuleLevels::kLevel2Only:
      return level == HeuristicLevel::kMost;
    case RuleLevels::kLevel1Only:
      return level == HeuristicLevel::kDefault;
  }
  return false;
}

}  // namespace zorv::heuristics
