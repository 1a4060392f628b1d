#include "compare/machine_cores.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "compare/text_file.h"

namespace zorv::bench {
namespace {

namespace fs = std::filesystem;

// The folders under which each hierarchy mounts a group: the unified one
// (line "0::/path" of /proc/self/cgroup), alone or beside the older CPU
// controller (a line "N:cpu,cpuacct:/path").
constexpr std::array kUnifiedRoots{"/sys/fs/cgroup", "/sys/fs/cgroup/unified"};
constexpr std::array kCpuControllerRoots{"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"};

// The quota set on the group in `folder`, of either hierarchy.
std::optional<double> GroupQuota(const std::string& folder) {
  if (const auto cores = ParseCpuMax(ReadWholeText(folder + "/cpu.max"))) return cores;
  return ParseCfsQuota(ReadWholeText(folder + "/cpu.cfs_quota_us"),
                       ReadWholeText(folder + "/cpu.cfs_period_us"));
}

// Every folder that may hold a limit on this process: its groups and the
// groups above them, under every root where they are mounted.
std::vector<std::string> QuotaFolders() {
  std::vector<std::string> folders;
  auto addGroup = [&folders](const auto& roots, fs::path group) {
    for (;; group = group.parent_path()) {
      for (const std::string root : roots) folders.push_back(root + group.string());
      if (group == group.root_path() || group.empty()) break;
    }
  };
  std::istringstream lines(ReadWholeText("/proc/self/cgroup"));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    // ",cpu,cpuacct," so that each controller is found between commas.
    std::string controllers(1, ',');
    controllers.append(line, first + 1, second - first - 1).push_back(',');
    const std::string group = line.substr(second + 1);
    if (controllers == ",,") addGroup(kUnifiedRoots, group);
    if (controllers.find(",cpu,") != std::string::npos) addGroup(kCpuControllerRoots, group);
  }
  return folders;
}

}  // namespace

std::optional<double> ParseCpuMax(const std::string& text) {
  std::istringstream in(text);
  std::string quota;
  std::string period;
  if (!(in >> quota >> period) || quota == "max") return std::nullopt;
  return ParseCfsQuota(quota, period);
}

std::optional<double> ParseCfsQuota(const std::string& quota, const std::string& period) {
  char* end = nullptr;
  const double q = std::strtod(quota.c_str(), &end);
  if (end == quota.c_str() || (*end != '\0' && *end != '\n')) return std::nullopt;
  const double p = std::strtod(period.c_str(), &end);
  if (end == period.c_str() || (*end != '\0' && *end != '\n')) return std::nullopt;
  if (q <= 0 || p <= 0) return std::nullopt;
  return q / p;
}

std::optional<double> CgroupCoreQuota() {
  std::optional<double> tightest;
  for (const std::string& folder : QuotaFolders()) {
    if (const auto cores = GroupQuota(folder))
      tightest = std::min(tightest.value_or(*cores), *cores);
  }
  return tightest;
}

std::vector<int> UsableCores() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  std::vector<int> cores;
  if (::sched_getaffinity(0, sizeof mask, &mask) != 0) return cores;
  for (int core = 0; core < CPU_SETSIZE; ++core) {
    if (CPU_ISSET(core, &mask)) cores.push_back(core);
  }
  if (const auto quota = CgroupCoreQuota()) {
    return LeadingCores(cores, static_cast<std::size_t>(std::ceil(*quota)));
  }
  return cores;
}

std::vector<int> LeadingCores(const std::vector<int>& usable, std::size_t count) {
  return {usable.begin(),
          usable.begin() + static_cast<std::ptrdiff_t>(std::min(count, usable.size()))};
}

std::vector<std::vector<int>> LeadingCoreSets(const std::vector<int>& usable,
                                              const std::vector<std::size_t>& counts) {
  std::vector<std::size_t> sizes;
  for (const std::size_t n : counts) {
    if (n > 0 && n <= usable.size()) sizes.push_back(n);
  }
  if (!usable.empty()) sizes.push_back(usable.size());
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  std::vector<std::vector<int>> sets;
  for (const std::size_t n : sizes) sets.push_back(LeadingCores(usable, n));
  return sets;
}

std::string CoreListText(const std::vector<int>& cores) {
  std::string text;
  for (std::size_t i = 0; i < cores.size();) {
    std::size_t last = i;
    while (last + 1 < cores.size() && cores[last + 1] == cores[last] + 1) ++last;
    if (!text.empty()) text += ',';
    text += std::to_string(cores[i]);
    if (last > i) text += '-' + std::to_string(cores[last]);
    i = last + 1;
  }
  return text;
}

std::string LoadAverages() {
  std::istringstream in(ReadWholeText("/proc/loadavg"));
  std::string one, five, fifteen;
  if (!(in >> one >> five >> fifteen)) return "unknown";
  return one + " " + five + " " + fifteen;
}

}  // namespace zorv::bench
