// Fuzz target: arbitrary file contents through the three script heuristics
// at both levels, each answer checked against a plain reference that
// upper-cases the marker and the block before every single test.
//
// Input: byte 0 picks the heuristic and the level; the rest is the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "heuristics/script_heuristics.h"
#include "heuristics/script_rules.h"
#include "common/ascii_case.h"
#include "fuzz_folder.h"

namespace {

using namespace zorv::heuristics;
using zorv::common::UpperAscii;

// The reference cuts and tests a file with these rules and this block size, so both must be the
// ones that `check` itself uses; otherwise the two answers can differ without a fault in the scan.
struct Heuristic {
  std::string_view (*check)(zorv::platform::File&, HeuristicLevel);
  const RuleTable* rules;
  std::size_t blockSize;
};

// Input byte 0 modulo 3 indexes this table, so a new row also needs a new divisor.
const Heuristic kHeuristics[] = {
    {CheckVbsScript, &VbsRules, kVbsBlockSize},
    {CheckMircScript, &MircRules, kMircBlockSize},
    {CheckBatchFile, &BatchRules, kBatchBlockSize},
};

// Markers may stand in any order. `any` keeps a rule with no non-empty marker from matching every
// block.
bool ReferenceRuleMatches(const ScriptRule& rule, std::string_view block) {
  bool any = false;
  for (std::string_view marker : rule.markers) {
    if (marker.empty()) continue;
    any = true;
    if (UpperAscii(block).find(UpperAscii(marker)) == std::string::npos) return false;
  }
  if (rule.notRemBlock && UpperAscii(block.substr(0, 3)) == "REM") return false;
  return any;
}

std::string_view Reference(std::string_view content, const Heuristic& h, HeuristicLevel level) {
  // The last block may be short, and an empty file gives no block. Blocks form the outer loop, so
  // a later rule matching an earlier block wins.
  for (std::size_t at = 0; at < content.size(); at += h.blockSize) {
    const std::string_view block = content.substr(at, h.blockSize);
    for (const ScriptRule& rule : *h.rules) {
      if (TriedAtLevel(rule.levels, level) && ReferenceRuleMatches(rule, block)) {
        return rule.detectionName;
      }
    }
  }
  return " - Ok";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static zorv::fuzzing::FuzzFolder folder;
  // Byte 0 is read next, so an empty input has to leave here.
  if (size == 0) return 0;
  const Heuristic& heuristic = kHeuristics[data[0] % 3];
  // The top bit also counts in the modulo: 0x81 is 129, which gives row 0 at `kMost`, while 0x01
  // gives row 1 at `kDefault`.
  const HeuristicLevel level = (data[0] & 0x80) ? HeuristicLevel::kMost : HeuristicLevel::kDefault;
  const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string path = folder.WriteInput("input.txt", content);
  zorv::platform::Status status;
  auto named = zorv::platform::WalkedEntry::UserNamed(path);
  const auto file = folder.platform().tree().OpenEntry(named, &status);
  if (file == nullptr) std::abort();
  const std::string_view answer = heuristic.check(*file, level);
  const std::string_view expected = Reference(content, heuristic, level);
  if (answer != expected) {
    // The answers are string views, which need not end in NUL, so their lengths are passed along.
    std::fprintf(stderr, "answer \"%.*s\", reference \"%.*s\"\n", static_cast<int>(answer.size()),
                 answer.data(), static_cast<int>(expected.size()), expected.data());
    std::abort();
  }
  return 0;
}
