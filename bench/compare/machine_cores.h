// The CPUs the comparison may give the scanner, the sets of them it runs
// the scanner on, and how busy the machine is while it measures.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zorv::bench {

// The CPUs in this process's affinity mask, ascending, no more than its
// cgroup CPU quota allows (the quota in cores, rounded up).
std::vector<int> UsableCores();

// The tightest CPU quota of this process's control groups and of the
// groups above them, in cores; nothing when none of them is limited.
std::optional<double> CgroupCoreQuota();

// A quota in cores from a unified group's "cpu.max" ("max 100000",
// "150000 100000"), or from the CPU controller's "cpu.cfs_quota_us" and
// "cpu.cfs_period_us" ("-1" for none); nothing when unlimited or unreadable.
std::optional<double> ParseCpuMax(const std::string& text);
std::optional<double> ParseCfsQuota(const std::string& quota, const std::string& period);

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
