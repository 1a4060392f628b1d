// The frame shared by the script heuristics: a file read from its start in
// fixed blocks, each block tested against an ordered rule table.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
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
// upper-cased once and compared byte by byte, and indexed by their first
// byte, so that one pass over a block finds every marker of the table.
class UpperCasedRules {
 public:
  explicit UpperCasedRules(RuleTable rules);
  // The rules point into this object's own text, so it stays where it is.
  UpperCasedRules(const UpperCasedRules&) = delete;
  UpperCasedRules& operator=(const UpperCasedRules&) = delete;
  [[nodiscard]] RuleTable rules() const { return rules_; }

  // How many distinct markers the table has.
  [[nodiscard]] std::size_t markerCount() const { return markers_.size(); }

  // The first rule, in table order, that is tried at `level` and matches
  // the upper-cased `block`: every marker of it occurs in the block and,
  // for a rule with notRemBlock, the block does not begin with "REM". A
  // rule without markers never matches. Nullptr when none does. `found`
  // (markerCount() flags) is the caller's room for the markers seen.
  [[nodiscard]] const ScriptRule* FirstMatch(std::string_view upperBlock, HeuristicLevel level,
                                             std::span<std::uint8_t> found) const;

 private:
  // The markers of one rule as indices into markers_.
  struct RuleMarkers {
    std::array<std::uint16_t, kMaxMarkers> index{};
    std::size_t count = 0;
    bool never = false;  // a rule without markers
  };

  std::string markerText_;                  // every upper-cased marker, one after another
  std::vector<ScriptRule> rules_;           // markers point into markerText_
  std::vector<std::string_view> markers_;   // the distinct markers
  std::vector<RuleMarkers> ruleMarkers_;    // one per rule
  std::array<std::vector<std::uint16_t>, 256> markersByFirstByte_;
  // The byte pairs some marker can begin with (a one-byte marker with any
  // byte after it): a position whose pair is not here starts no marker.
  std::bitset<256 * 256> startPairs_;
};

// Reads the open `file` from its start in blocks of `blockSize` bytes (1 to
// kMaxScriptBlockSize), by position, so that where an earlier reader of the
// file left it does not matter, and returns the detection name of the first
// rule, in table order, that matches in the first block where any rule
// matches; kScriptOk when none does; kScriptIoError when a read fails before
// a rule matched. Rules whose levels exclude `level` are skipped. The blocks
// are read many at a time, never past the size the file gives; a read that
// fails part-way still has the whole blocks before the failure tested, so
// the answer is the one reading block by block gives.
std::string_view ScanScriptFile(platform::File& file, std::size_t blockSize,
                                const UpperCasedRules& rules, HeuristicLevel level);

}  // namespace zorv::heuristics
