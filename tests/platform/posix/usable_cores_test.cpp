// The cores a process may use: the kernel's quota and group texts as the
// parsing reads them, and the host's answer under a narrowed affinity mask.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sched.h>

#include "platform/posix/posix_usable_cores.h"

namespace zorv::platform {
namespace {

// Both parsers divide quota by period and round up, and give 0 when there is no usable limit, so 0
// never means "no cores".
TEST(UsableCores, QuotasRoundUpToWholeCores) {
  struct Case {
    const char* cpuMax;
    std::size_t cores;
  };
  // 150000 of 100000 is one and a half cores and gives 2; 1 of 1000000 still gives 1. "max", a
  // missing or zero period, a negative quota, stray characters and a third number all give 0.
  const Case cases[] = {
      {"max 100000\n", 0},      {"150000 100000\n", 2}, {"100000 100000\n", 1},
      {"50000 100000\n", 1},    {"400000 100000", 4},   {"1 1000000\n", 1},
      {"", 0},                  {"max\n", 0},           {"150000\n", 0},
      {"-1 100000\n", 0},       {"150000 0\n", 0},      {"15x0 100000\n", 0},
      {"150000 100000 7\n", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CoresOfCpuMax(c.cpuMax), c.cores) << '"' << c.cpuMax << '"';

  struct CfsCase {
    const char* quota;
    const char* period;
    std::size_t cores;
  };
  // The same rules with quota and period in separate texts, where -1 stands for no limit: 250000
  // over 100000 is 2.5 and gives 3.
  const CfsCase cfsCases[] = {
      {"-1\n", "100000\n", 0}, {"250000\n", "100000\n", 3}, {"100000\n", "100000\n", 1},
      {"20000\n", "100000\n", 1}, {"100000", "0", 0},       {"", "100000\n", 0},
      {"100000\n", "", 0},     {"1e5\n", "100000\n", 0},
  };
  for (const CfsCase& c : cfsCases) {
    EXPECT_EQ(CoresOfCfsQuota(c.quota, c.period), c.cores) << '"' << c.quota << "\" \"" << c.period << '"';
  }
}

// Puts a blank between folders and none at the ends, so an empty list compares equal to "".
std::string Joined(const std::vector<std::string>& folders) {
  std::string joined;
  for (const std::string& folder : folders) joined += (joined.empty() ? "" : " ") + folder;
  return joined;
}

// A limit on any group above also binds the process, so the order expected is its own group first,
// then each parent up to the mount point.
TEST(UsableCores, QuotaFoldersAreTheOwnGroupsAndThoseAboveIt) {
  struct Case {
    const char* what;
    const char* mountInfo;
    const char* ownGroups;
    const char* unified;  // the folders, blank-separated
    const char* cpu;
  };
  // In a mount line the fourth field is the group the mount shows as its root and the fifth is
  // where it is mounted. That root is cut from the group's path before the rest is appended: root
  // /docker/abc and group /docker/abc/worker give /sys/fs/cgroup/cpu/worker, then
  // /sys/fs/cgroup/cpu. The cut holds for whole components only, so /docker/abcd is not below
  // /docker/abc.
  const Case cases[] = {
      {"cgroup v2 alone",
       "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
       "30 23 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n",
       "0::/user.slice/user-1000.slice/session-2.scope\n",
       "/sys/fs/cgroup/user.slice/user-1000.slice/session-2.scope "
       "/sys/fs/cgroup/user.slice/user-1000.slice /sys/fs/cgroup/user.slice /sys/fs/cgroup",
       ""},
      {"hybrid: v1 cpu beside v2 unified",
       "33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
       "34 32 0:31 / /sys/fs/cgroup/cpuacct rw,relatime - cgroup cgroup rw,cpuacct\n"
       "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n",
       "4:memory:/jobs/7\n2:cpuacct:/\n1:cpu:/\n0::/\n", "/sys/fs/cgroup/unified",
       "/sys/fs/cgroup/cpu"},
      {"v1 cpu and cpuacct mounted together",
       "25 24 0:22 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid shared:9 - cgroup cgroup rw,cpu,cpuacct\n",
       "4:cpu,cpuacct:/docker/abc\n",
       "", "/sys/fs/cgroup/cpu,cpuacct/docker/abc /sys/fs/cgroup/cpu,cpuacct/docker /sys/fs/cgroup/cpu,cpuacct"},
      {"cpuacct alone is no cpu controller",
       "34 32 0:31 / /sys/fs/cgroup/cpuacct rw,relatime - cgroup cgroup rw,cpuacct\n",
       "2:cpuacct:/jobs\n", "", ""},
      {"a container's mount whose root is its own group",
       "40 32 0:37 /docker/abc /sys/fs/cgroup/cpu ro,nosuid master:12 - cgroup cgroup rw,cpu\n"
       "41 32 0:38 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n",
       "3:cpu:/docker/abc/worker\n0::/docker/abc\n", "/sys/fs/cgroup",
       "/sys/fs/cgroup/cpu/worker /sys/fs/cgroup/cpu"},
      {"a group outside the mount's root", "41 32 0:38 /other /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n",
       "0::/docker/abc\n", "", ""},
      {"a group whose name extends the mount's root",
       "41 32 0:38 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n", "0::/docker/abcd\n", "", ""},
      {"no hierarchy mounted", "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n",
       "0::/user.slice\n1:cpu:/\n", "", ""},
      {"unreadable texts", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CgroupQuotaFolders folders = CgroupQuotaFoldersOf(c.mountInfo, c.ownGroups);
    EXPECT_EQ(Joined(folders.unified), c.unified);
    EXPECT_EQ(Joined(folders.cpu), c.cpu);
  }
}

// The smaller of the two counts wins, a quota of 0 leaves the affinity as it is, and even an
// affinity of 0 yields 1.
TEST(UsableCores, AQuotaLowersTheAffinityNeverBelowOne) {
  EXPECT_EQ(LowerToQuota(8, 0), 8u);
  EXPECT_EQ(LowerToQuota(8, 3), 3u);
  EXPECT_EQ(LowerToQuota(2, 3), 2u);
  EXPECT_EQ(LowerToQuota(0, 0), 1u);
}

// The affinity mask is the calling thread's: narrowed here, the host's
// answer follows it, and it is put back afterwards.
TEST(UsableCores, TheHostFollowsTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
  // An upper bound only: a quota on the machine running the test may lower the answer further.
  const std::size_t allowed = static_cast<std::size_t>(CPU_COUNT(&saved));
  EXPECT_GE(HostUsableCores(), 1u);
  EXPECT_LE(HostUsableCores(), allowed);
  // The lowest allowed core need not be 0, and asking for one outside the saved mask could make
  // the narrowing fail.
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  // The answer is taken under the narrow mask but compared after the restore, so that a mismatch
  // does not leave the later tests on one core.
  const std::size_t narrowed = HostUsableCores();
  ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(narrowed, 1u);
  // With a single allowed core there is no second one to find, and the search below would run past
  // the end of the mask.
  if (allowed >= 2) {
    // Starts from the mask that already holds the first core, so adding one more makes exactly
    // two.
    cpu_set_t two = one;
    int second = first + 1;
    while (!CPU_ISSET(second, &saved)) ++second;
    CPU_SET(second, &two);
    ASSERT_EQ(::sched_setaffinity(0, sizeof two, &two), 0);
    const std::size_t pair = HostUsableCores();
    ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
    // A quota of a single core would lower it to 1.
    EXPECT_GE(pair, 1u);
    EXPECT_LE(pair, 2u);
  }
}

}  // namespace
}  // namespace zorv::platform
