// The script heuristic that belongs to a file's kind, with its answer turned
// into a verdict text.
#pragma once

#include <string>
#include <string_view>

#include "engine/file_kind.h"
#include "heuristics/script_rule.h"
#include "platform/platform.h"

namespace zorv::engine {

// A batch script runs the batch heuristic over the open `file`, a VBS script
// the VBS one, an INI file the mIRC one; every other kind runs nothing. Returns ": suspicion NAME" for a detection, an empty
// text when the heuristic found nothing or none applies, and " - I/O error"
// when the heuristic could not examine the file (shown, never a suspicion).
std::string CheckScriptByKind(platform::File& file, FileKind kind, heuristics::HeuristicLevel level);

}  // namespace zorv::engine
