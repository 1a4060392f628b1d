/*
 * Picks the heuristic for a file's kind, runs it on the open file and turns its text answer into a
 * ScanResult.
 */
#include "engine/script_dispatch.h"

#include "heuristics/script_heuristics.h"

namespace zorv::engine {
namespace {

using Heuristic = std::string_view (*)(platform::File&, heuristics::HeuristicLevel);

Heuristic HeuristicFor(FileKind kind) {
  switch (kind) {
    case FileKind::BatchScript:
      return heuristics::CheckBatchFile;
    case FileKind::VbsScript:
      return heuristics::CheckVbsScript;
    case FileKind::IniScript:
      return heuristics::CheckMircScript;
    // Null tells CheckScriptByKind to report nothing found without reading the file.
    default:
      return nullptr;
  }
}

}  // namespace

ScanResult CheckScriptByKind(platform::File& file, FileKind kind, heuristics::HeuristicLevel level) {
  const Heuristic heuristic = HeuristicFor(kind);
  if (heuristic == nullptr) return {};
  const std::string_view answer = heuristic(file, level);
  if (answer == heuristics::kScriptOk) return {};
  if (answer == heuristics::kScriptIoError) return {Finding::kScriptUnreadable};
  // With both fixed answers ruled out, the text is a detection name such as "BAT.Virus", copied
  // because ScanResult owns its string.
  return {Finding::kSuspicious, std::string(answer)};
}

}  // namespace zorv::engine
