// How the walk reads a verdict text: only through these tests, byte-wise
// and case-sensitive.
#pragma once

#include <string_view>

namespace zorv::app {

// Nothing to show: nothing found, an empty file ("0 size") or a file that
// was not examined (" : no scan").
constexpr bool IsQuietVerdict(std::string_view verdict) {
  return verdict.empty() || verdict.front() == '0' || verdict.find(": no scan") != std::string_view::npos;
}

constexpr bool IsInfectedVerdict(std::string_view verdict) {
  return verdict.find("infected") != std::string_view::npos;
}

constexpr bool IsSuspiciousVerdict(std::string_view verdict) {
  return verdict.find("suspi") != std::string_view::npos;
}

// A file that could not be examined; no detection text begins like these.
constexpr bool IsIoErrorVerdict(std::string_view verdict) {
  return verdict.starts_with(": I/O ") || verdict == " - I/O error";
}

}  // namespace zorv::app
