// The processor cores a Linux process may run on: those of its CPU affinity
// mask, fewer when a CPU quota of its control group allows less. (Win32 has
// no control groups: its count is the affinity mask's, in win32_process.)
//
// The kernel's texts (/proc/self/mountinfo, /proc/self/cgroup and the
// quota files of a group) are read by HostUsableCores and interpreted by the
// functions before it, which take the texts and nothing else, so that tests
// can give them any contents.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::platform {

// The cores a cgroup v2 cpu.max ("QUOTA PERIOD", in microseconds) allows:
// the quota over the period, rounded up; 0 for no quota ("max ...") or a
// text that says none.
std::size_t CoresOfCpuMax(std::string_view cpuMax);
// The same for cgroup v1: cpu.cfs_quota_us ("-1" for none) over
// cpu.cfs_period_us.
std::size_t CoresOfCfsQuota(std::string_view quota, std::string_view period);

// The folders whose quota files bound the process: its own group's folder
// first, then the folders of the groups above it up to the hierarchy's
// mount point; empty when the hierarchy is not mounted.
struct CgroupQuotaFolders {
  std::vector<std::string> unified;  // cgroup v2 (cpu.max)
  std::vector<std::string> cpu;      // cgroup v1, the cpu controller's
};
// From the texts of /proc/self/mountinfo and /proc/self/cgroup.
CgroupQuotaFolders CgroupQuotaFoldersOf(std::string_view mountInfo, std::string_view ownGroups);

// `cores` lowered to a quota's `quotaCores` (0: no quota), at least 1.
std::size_t LowerToQuota(std::size_t cores, std::size_t quotaCores);

// The host's answer: the affinity mask's cores (sched_getaffinity, with a
// mask as large as the system needs) lowered to the tightest quota of the
// process's groups.
std::size_t HostUsableCores();

}  // namespace zorv::platform
