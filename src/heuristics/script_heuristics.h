// The three script heuristics: the frame with each one's block size and rule
// table, over an open file. Each returns a bare detection name, kScriptOk or
// kScriptIoError.
#pragma once

#include <string_view>

#include "heuristics/script_answers.h"
#include "heuristics/script_rule.h"
#include "platform/platform.h"

namespace zorv::heuristics {

// "I-Worm.VBS.Virus", "VBS.Virus", " - Ok" or " - I/O error".
std::string_view CheckVbsScript(platform::File& file, HeuristicLevel level);
// "mIRC.Worm", " - Ok" or " - I/O error"; the level changes nothing here.
std::string_view CheckMircScript(platform::File& file, HeuristicLevel level);
// "BAT.Trojan", "BAT.Virus", "BAT.Virus (ARJ implemented)", " - Ok" or
// " - I/O error".
std::string_view CheckBatchFile(platform::File& file, HeuristicLevel level);

}  // namespace zorv::heuristics
