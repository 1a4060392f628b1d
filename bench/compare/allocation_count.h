// What the allocation counter (allocation_counter.cpp, preloaded into a
// measured program) and the comparison agree on: the variable naming the file
// it writes at exit, and that file's one line, "allocations N frees M".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zorv::bench {

inline constexpr char kAllocationCountFileVariable[] = "ZORV_ALLOCATION_COUNT_FILE";
inline constexpr char kAllocationsWord[] = "allocations ";
inline constexpr char kFreesWord[] = " frees ";

// The allocations of the counter's line; nothing when the text is not one.
std::optional<std::uint64_t> ParseAllocationCount(const std::string& text);

}  // namespace zorv::bench
