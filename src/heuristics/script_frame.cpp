#include "heuristics/script_frame.h"

#include <algorithm>
#include <limits>

#include "common/ascii_case.h"
#include "platform/read_fully.h"

namespace zorv::heuristics {
namespace {

using common::UpperAscii;
using common::UpperAsciiChar;

constexpr std::string_view kRemPrefix = "REM";

// About 64 KiB of blocks per read: few reads for a long script, little
// memory for any.
constexpr std::size_t kChunkBytes = 64 << 10;

std::size_t MarkerLength(const ScriptRule& rule) {
  std::size_t length = 0;
  for (std::string_view marker : rule.markers) length += marker.size();
  return length;
}

}  // namespace

UpperCasedRules::UpperCasedRules(RuleTable rules) {
  std::size_t total = 0;
  for (const ScriptRule& rule : rules) total += MarkerLength(rule);
  // Reserved in full first: the markers are views into this text.
  markerText_.reserve(total);
  rules_.reserve(rules.size());
  for (const ScriptRule& rule : rules) {
    ScriptRule upper = rule;
    RuleMarkers indexed;
    indexed.never = rule.markers[0].empty();
    for (std::string_view& marker : upper.markers) {
      const std::size_t start = markerText_.size();
      markerText_ += UpperAscii(marker);
      marker = std::string_view(markerText_).substr(start, marker.size());
      if (marker.empty()) continue;
      auto known = std::find(markers_.begin(), markers_.end(), marker);
      if (known == markers_.end()) {
        const auto first = static_cast<unsigned char>(marker.front());
        markersByFirstByte_[first].push_back(static_cast<std::uint16_t>(markers_.size()));
        for (unsigned next = 0; next < 256; ++next) {
          if (marker.size() == 1 || static_cast<unsigned char>(marker[1]) == next) {
            startPairs_.set(first * 256 + next);
          }
        }
        known = markers_.insert(markers_.end(), marker);
      }
      indexed.index[indexed.count++] = static_cast<std::uint16_t>(known - markers_.begin());
    }
    rules_.push_back(upper);
    ruleMarkers_.push_back(indexed);
  }
}

const ScriptRule* UpperCasedRules::FirstMatch(std::string_view upperBlock, HeuristicLevel level,
                                              std::span<std::uint8_t> found) const {
  std::fill(found.begin(), found.end(), 0);
  for (std::size_t at = 0; at < upperBlock.size(); ++at) {
    const std::size_t left = upperBlock.size() - at;
    const auto first = static_cast<unsigned char>(upperBlock[at]);
    // Most positions start no marker: one look at the pair they begin.
    if (left > 1 && !startPairs_[first * 256 + static_cast<unsigned char>(upperBlock[at + 1])]) {
      continue;
    }
    for (std::uint16_t m : markersByFirstByte_[first]) {
      const std::string_view marker = markers_[m];
      // The second byte turns most candidates away before a comparison.
      if (found[m] != 0 || marker.size() > left ||
          (marker.size() > 1 && upperBlock[at + 1] != marker[1])) {
        continue;
      }
      if (upperBlock.compare(at, marker.size(), marker) == 0) found[m] = 1;
    }
  }
  const bool remBlock = upperBlock.substr(0, kRemPrefix.size()) == kRemPrefix;
  for (std::size_t r = 0; r < rules_.size(); ++r) {
    const ScriptRule& rule = rules_[r];
    const RuleMarkers& indexed = ruleMarkers_[r];
    if (indexed.never || !TriedAtLevel(rule.levels, level) || (rule.notRemBlock && remBlock)) {
      continue;
    }
    const auto* first = indexed.index.begin();
    if (std::all_of(first, first + indexed.count, [&](std::uint16_t m) { return found[m] != 0; })) {
      return &rule;
    }
  }
  return nullptr;
}

std::string_view ScanScriptFile(platform::File& file, std::size_t blockSize,
                                const UpperCasedRules& rules, HeuristicLevel level) {
  blockSize = std::clamp<std::size_t>(blockSize, 1, kMaxScriptBlockSize);
  // A file whose size cannot be asked is read until a read comes back short.
  std::int64_t left = 0;
  if (!file.Size(&left).ok()) left = std::numeric_limits<std::int64_t>::max();
  // Each thread reads into buffers of its own, kept for its next script, so
  // that scanning scripts costs no allocation once they are there.
  thread_local std::vector<char> chunk;
  thread_local std::vector<std::uint8_t> found;
  chunk.resize(kChunkBytes - kChunkBytes % blockSize);
  found.assign(rules.markerCount(), 0);
  const ScriptRule* matched = nullptr;
  bool failed = false;
  std::int64_t offset = 0;  // where the next read begins
  for (bool reading = left > 0; reading && !matched && !failed;) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size())));
    std::size_t got = 0;
    failed = !platform::ReadFullyAt(file, offset, chunk.data(), wanted, &got).ok();
    offset += static_cast<std::int64_t>(got);
    left -= static_cast<std::int64_t>(got);
    // A failed read leaves its last block incomplete: only the whole ones
    // before it count. A short read ends the file.
    const std::size_t usable = failed ? got - got % blockSize : got;
    reading = got == wanted && left > 0;
    std::transform(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(usable), chunk.begin(),
                   UpperAsciiChar);
    for (std::size_t at = 0; at < usable && !matched; at += blockSize) {
      matched = rules.FirstMatch(std::string_view(chunk.data() + at, std::min(blockSize, usable - at)),
                                 level, found);
    }
  }
  if (matched) return matched->detectionName;
  return failed ? kScriptIoError : kScriptOk;
}

}  // namespace zorv::heuristics
