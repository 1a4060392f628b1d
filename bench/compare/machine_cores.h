// The CPUs the comparison may give the scanner, the sets of them it runs
// the scanner on, and how busy the machine is while it measures.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zorv::bench {

// The CPUs in this process's affinity mask, ascending, as many of them as
// the scanner would count as usable (its cgroup CPU quota may allow fewer).
std::vector<int> UsableCores();

// For each count in `counts` that `usable` holds, the first that many of
// `usable`, then all of `usable`; ascending by size, each size once.
std::vector<std::vector<int>> LeadingCoreSets(const std::vector<int>& usable,
                                              const std::vector<std::size_t>& counts);

// The first `count` of `usable`, or all of them when there are fewer.
std::vector<int> LeadingCores(const std::vector<int>& usable, std::size_t count);

// CPUs as "taskset -c" takes them: "0-3,8,10-11" for ascending numbers.
std::string CoreListText(const std::vector<int>& cores);

// The load averages over 1, 5 and 15 minutes ("0.52 0.61 0.70").
std::string LoadAverages();

}  // namespace zorv::bench
