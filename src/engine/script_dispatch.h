// The script heuristic that belongs to a file's kind, with its answer turned
// into a finding.
#pragma once

#include "engine/file_kind.h"
#include "engine/scan_result.h"
#include "heuristics/script_rule.h"
#include "platform/platform.h"

namespace zorv::engine {

// A batch script runs the batch heuristic over the open `file`, a VBS script
// the VBS one, an INI file the mIRC one; every other kind runs nothing.
// Returns a suspicion by the detection's name, nothing found when the
// heuristic found nothing or none applies, and kScriptUnreadable when the
// heuristic could not examine the file (shown, never a suspicion).
ScanResult CheckScriptByKind(platform::File& file, FileKind kind, heuristics::HeuristicLevel level);

}  // namespace zorv::engine
