/*
 * Finds the CPUs that runs may be pinned to and cuts and prints lists of them. UsableCores reads
 * the affinity mask in ascending order and LeadingCores shortens it; LeadingCoreSets makes the
 * same cut at several sizes, so each smaller set is a prefix of the larger ones. CoreListText
 * needs that ascending order to fold neighbours into ranges.
 */
#include "compare/machine_cores.h"

#include <sched.h>

#include <algorithm>
#include <sstream>

#include "compare/text_file.h"
#include "platform/posix/posix_usable_cores.h"

namespace zorv::bench {

std::vector<int> UsableCores() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  std::vector<int> cores;
  // A failed call gives an empty list, not a guess at the cores.
  if (::sched_getaffinity(0, sizeof mask, &mask) != 0) return cores;
  for (int core = 0; core < CPU_SETSIZE; ++core) {
    if (CPU_ISSET(core, &mask)) cores.push_back(core);
  }
  return LeadingCores(cores, platform::HostUsableCores());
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
  // Added even when `counts` lacks it: 6 usable cores and counts 1, 4, 8 give the sizes 1, 4, 6.
  if (!usable.empty()) sizes.push_back(usable.size());
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  std::vector<std::vector<int>> sets;
  for (const std::size_t n : sizes) sets.push_back(LeadingCores(usable, n));
  return sets;
}

std::string CoreListText(const std::vector<int>& cores) {
  std::string text;
  // For 0, 1, 2, 5 the first pass runs `last` up to 2 and writes "0-2"; the next starts at 5 and
  // adds ",5".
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
