// The frame shared by the script heuristics: a file read from its start in
// fixed blocks, each block tested against an ordered rule table.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "heuristics/script_answers.h"
#include "heuristics/script_rule.h"
#include "platform/platform.h"

namespace zorv::heuristics {

// The largest block the frame reads.
inline constexpr std::size_t kMaxScriptBlockSize = 80;

// A rule table with its markers upper-cased once, so that each block is
// upper-cased once and compared byte by byte.
class UpperCasedRules {
 public:
  explicit UpperCasedRules(RuleTable rules);
  // The rules point into this object's own text, so it stays where it is.
  UpperCasedRules(const UpperCasedRules&) = delete;
  UpperCasedRules& operator=(const UpperCasedRules&) = delete;
  [[nodiscard]] RuleTable rules() const { return rules_; }

 private:
  std::string markerText_;          // every upper-cased marker, one after another
  std::vector<ScriptRule> rules_;   // markers point into markerText_
};

// Reads `file` (reached as Platform::OpenInTree reaches a walked file) in blocks of `blockSize` bytes (1 to kMaxScriptBlockSize)
// and returns the detection name of the first rule, in table order, that
// matches in the first block where any rule matches; kScriptOk when none
// does; kScriptIoError when the file cannot be opened or a read fails before
// a rule matched. Rules whose levels exclude `level` are skipped.
std::string_view ScanScriptFile(platform::Platform& platform, platform::WalkedName file,
                                std::size_t blockSize, const UpperCasedRules& rules,
                                HeuristicLevel level);

// True when every marker of `rule` occurs in the upper-cased `block` and, for
// a rule with notRemBlock, the block does not begin with "REM". A rule without
// markers never matches.
bool RuleMatchesBlock(const ScriptRule& rule, std::string_view upperBlock);

}  // namespace zorv::heuristics
