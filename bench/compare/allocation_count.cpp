/*
 * Turns the counter's line back into its first number: "allocations 12 frees 5" gives 12, other
 * text gives nothing.
 */
#include "compare/allocation_count.h"

#include <sstream>

namespace zorv::bench {

std::optional<std::uint64_t> ParseAllocationCount(const std::string& text) {
  if (!text.starts_with(kAllocationsWord)) return std::nullopt;
  std::istringstream in(text.substr(sizeof kAllocationsWord - 1));
  std::uint64_t allocations = 0;
  if (!(in >> allocations)) return std::nullopt;
  return allocations;
}

}  // namespace zorv::bench
