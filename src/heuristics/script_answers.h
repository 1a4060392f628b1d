// The answers every script heuristic gives besides a bare detection name.
#pragma once

#include <string_view>

namespace zorv::heuristics {

// The answers of a heuristic that found nothing, and of one that could not
// examine its file (open failed, or a read failed before any rule matched).
inline constexpr std::string_view kScriptOk = " - Ok";
inline constexpr std::string_view kScriptIoError = " - I/O error";

}  // namespace zorv::heuristics
