#include "heuristics/script_frame.h"

#include <algorithm>
#include <array>

#include "common/ascii_case.h"
#include "platform/read_fully.h"

namespace zorv::heuristics {
namespace {

using common::UpperAscii;
using common::UpperAsciiChar;

constexpr std::string_view kRemPrefix = "REM";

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
    for (std::string_view& marker : upper.markers) {
      const std::size_t start = markerText_.size();
      markerText_ += UpperAscii(marker);
      marker = std::string_view(markerText_).substr(start, marker.size());
    }
    rules_.push_back(upper);
  }
}

bool RuleMatchesBlock(const ScriptRule& rule, std::string_view upperBlock) {
  if (rule.markers[0].empty()) return false;
  if (rule.notRemBlock && upperBlock.substr(0, kRemPrefix.size()) == kRemPrefix) return false;
  return std::all_of(rule.markers.begin(), rule.markers.end(), [&](std::string_view marker) {
    return marker.empty() || upperBlock.find(marker) != std::string_view::npos;
  });
}

std::string_view ScanScriptFile(platform::Platform& platform, platform::WalkedName file,
                                std::size_t blockSize, const UpperCasedRules& rules,
                                HeuristicLevel level) {
  platform::Status status;
  auto opened = platform.OpenInTree(file.name, file.trustedPrefix, &status);
  if (!opened) return kScriptIoError;

  blockSize = std::clamp<std::size_t>(blockSize, 1, kMaxScriptBlockSize);
  std::array<char, kMaxScriptBlockSize> block;
  std::string_view result = kScriptOk;
  for (bool reading = true; reading;) {
    std::size_t got = 0;
    if (!platform::ReadFully(*opened, block.data(), blockSize, &got).ok()) {
      result = kScriptIoError;
      break;
    }
    if (got == 0) break;
    std::transform(block.begin(), block.begin() + got, block.begin(), UpperAsciiChar);
    const std::string_view upperBlock(block.data(), got);
    for (const ScriptRule& rule : rules.rules()) {
      if (TriedAtLevel(rule.levels, level) && RuleMatchesBlock(rule, upperBlock)) {
        result = rule.detectionName;
        reading = false;
        break;
      }
    }
    if (got < blockSize) break;
  }
  // Only read from, so a failing close cannot take back what was read.
  (void)opened->Close();
  return result;
}

}  // namespace zorv::heuristics
