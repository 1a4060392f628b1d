/*
 * Applies the per-character ASCII mapping to whole strings.
 */
#include "common/ascii_case.h"

#include <algorithm>

namespace zorv::common {

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), UpperAsciiChar);
  return upper;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Sizes are compared first because this form of std::equal reads as many bytes from b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return UpperAsciiChar(x) == UpperAsciiChar(y); });
}

}  // namespace zorv::common
