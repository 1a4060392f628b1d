/*
 * Matches, orders and respells entry names by folding ASCII case, keeping no state between calls.
 * Wildcard matching tries two dot rules on a shortened pattern before the pattern as given, all
 * through one glob routine. The ordering also keys a memory tree's directory map, so it must stay
 * a strict order in which only identical names are equivalent.
 */
#include "platform/name_rules.h"

#include <algorithm>

#include "common/ascii_case.h"

namespace zorv::platform {

using common::EqualIgnoringAsciiCase;
using common::UpperAsciiChar;

bool HasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

namespace {

// Plain glob over the whole name: "*" any run, "?" one character. Iterative
// with one backtrack point, so no pattern can make it exponential.
bool GlobMatches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || UpperAsciiChar(pattern[p]) == UpperAsciiChar(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // The latest star takes one more character and matching resumes after it; with "*AB" on
      // "AAB", B fails against the second A, so the star takes the first A and "AB" then fits.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (pattern.size() >= 2 && pattern.ends_with(".*") &&
      GlobMatches(pattern.substr(0, pattern.size() - 2), name)) {
    return true;
  }
  if (pattern.ends_with('.') && name.find('.') == std::string_view::npos &&
      GlobMatches(pattern.substr(0, pattern.size() - 1), name)) {
    return true;
  }
  return GlobMatches(pattern, name);
}

bool EntryNameLess(std::string_view a, std::string_view b) {
  auto upperByte = [](char c) { return static_cast<unsigned char>(UpperAsciiChar(c)); };
  auto folded = std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [&](char x, char y) { return upperByte(x) < upperByte(y); });
  if (folded) return true;
  // Raw bytes decide only between names that differ in case alone, so "A" precedes "a".
  if (!EqualIgnoringAsciiCase(a, b)) return false;
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

std::string TypedSpelling(std::string_view name, const std::vector<std::string>& typed) {
  auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
  std::string spelled(name);
  std::size_t best = 0;
  for (const std::string& argument : typed) {
    std::size_t k = 0;
    while (k < argument.size() && k < name.size() && UpperAsciiChar(argument[k]) == name[k]) ++k;
    const bool wholeComponent = k == argument.size() && (k == name.size() || isSeparator(name[k]));
    // A partial match backs up to its component's start: "/HOME/BOB" with "/Home/bo" typed shares
    // 8 bytes, keeps 6 and gives "/Home/BOB".
    if (!wholeComponent) {
      while (k > 0 && !isSeparator(name[k - 1]) && name[k - 1] != ':') --k;
    }
    // On a tie the earlier argument's spelling stays.
    if (k > best) {
      best = k;
      spelled.replace(0, k, argument.substr(0, k));
    }
  }
  return spelled;
}

}  // namespace zorv::platform
