/*
 * Works out how many processors the process may use: it starts from the scheduler's affinity mask
 * and lowers that count to the CPU quotas of the process's cgroup and the groups above it.
 * HostUsableCores reads the process's mount and cgroup tables, CgroupQuotaFoldersOf turns the two
 * texts into folders for cgroup v2 and v1, and the quota files there pass through CoresOfCpuMax or
 * CoresOfCfsQuota into LowerToQuota. A quota of 0 cores means no limit throughout, so an
 * unreadable file or text that does not parse leaves the count unchanged. No state is kept between
 * calls.
 */
#include "platform/posix/posix_usable_cores.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include "platform/posix/posix_status.h"

namespace zorv::platform {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";
// Larger masks than this many processors are not asked for.
constexpr int kMostProcessors = 1 << 16;

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The whole of `text` as a number; false when it is none.
bool WholeNumber(std::string_view text, std::int64_t* value) {
  // from_chars skips no blanks, and the newline that ends a kernel file would fail the check that
  // the whole text was used.
  text = Trimmed(text);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Rounds up, so part of a core counts as one: 150000 of 100000 gives 249999 / 100000 = 2. A quota
// of -1, which is how cgroup v1 writes "no limit", gives 0.
std::size_t CoresOfQuota(std::int64_t quota, std::int64_t period) {
  if (quota <= 0 || period <= 0) return 0;
  return static_cast<std::size_t>((quota + period - 1) / period);
}

// The blank-separated fields of one line.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t pos = line.find_first_not_of(' '); pos != std::string_view::npos;
       pos = line.find_first_not_of(' ', pos)) {
    const std::size_t end = std::min(line.find(' ', pos), line.size());
    fields.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return fields;
}

// Calls `visit(line)` for every line of `text`.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    visit(text.substr(0, end));
    // The last line may lack its newline; end + 1 would then pass the end of the text, which
    // remove_prefix does not allow.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

// Compares whole tokens, so "cpu" is found in "cpu,cpuacct" but not in "cpuset".
bool HasToken(std::string_view list, std::string_view token) {
  bool found = false;
  for (std::size_t pos = 0; pos <= list.size() && !found;) {
    const std::size_t end = std::min(list.find(',', pos), list.size());
    found = list.substr(pos, end - pos) == token;
    pos = end + 1;
  }
  return found;
}

// A mounted hierarchy: where it is mounted and which of its groups the
// mount's root is.
struct Mount {
  std::string point;
  std::string root;
};

// The process's group `path` in the hierarchy mounted as `mount`, then the
// groups above it up to the mount's root, as folders.
std::vector<std::string> FoldersOf(const Mount& mount, std::string_view path) {
  if (mount.point.empty()) return {};
  if (mount.root != "/") {
    // With root "/a" mounted at "/m", the path "/a/b" becomes "/b" and yields "/m/b", then "/m".
    // The path "/ab" leaves "b", which lacks the slash and is refused below.
    if (!path.starts_with(mount.root)) return {};
    path.remove_prefix(mount.root.size());
    if (!path.empty() && !path.starts_with('/')) return {};  // another group of that prefix
  }
  std::string folder = mount.point;
  // Appending "/" would leave a trailing slash, and the loop would list the mount point twice.
  if (path != "/") folder.append(path);
  std::vector<std::string> folders;
  while (folder.size() > mount.point.size()) {
    folders.push_back(folder);
    folder.resize(folder.find_last_of('/'));
  }
  folders.push_back(mount.point);
  return folders;
}

// The whole text of a small file of the kernel, "" when it cannot be read.
std::string ReadKernelText(const std::string& path) {
  UniqueFd fd(RetryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
  std::string text;
  if (!fd.valid()) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = RetryOnInterrupt([&] { return ::read(fd.get(), buffer, sizeof buffer); });
    if (got <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

std::size_t AffinityCores() {
  // The kernel refuses a mask smaller than its own with EINVAL, so the size doubles until it fits
  // or passes kMostProcessors. When no mask is obtained, the number of online processors answers,
  // or 1.
  for (int processors = CPU_SETSIZE; processors <= kMostProcessors; processors *= 2) {
    cpu_set_t* set = CPU_ALLOC(processors);
    if (set == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(processors);
    const bool got = ::sched_getaffinity(0, size, set) == 0;
    const int count = got ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (got) return static_cast<std::size_t>(count);
    if (errno != EINVAL) break;  // EINVAL: the system's mask is larger
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::size_t>(online) : 1;
}

}  // namespace

std::size_t CoresOfCpuMax(std::string_view cpuMax) {
  const std::vector<std::string_view> fields = Fields(Trimmed(cpuMax));
  std::int64_t quota = 0, period = 0;
  // An unlimited group has "max" as its first field, which is no number and so gives 0. "250000
  // 100000" gives 3.
  if (fields.size() != 2 || !WholeNumber(fields[0], &quota) || !WholeNumber(fields[1], &period)) {
    return 0;
  }
  return CoresOfQuota(quota, period);
}

std::size_t CoresOfCfsQuota(std::string_view quota, std::string_view period) {
  std::int64_t quotaUs = 0, periodUs = 0;
  if (!WholeNumber(quota, &quotaUs) || !WholeNumber(period, &periodUs)) return 0;
  return CoresOfQuota(quotaUs, periodUs);
}

CgroupQuotaFolders CgroupQuotaFoldersOf(std::string_view mountInfo, std::string_view ownGroups) {
  // mountinfo: ID PARENT DEVICE ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER
  Mount unified, cpu;
  ForEachLine(mountInfo, [&](std::string_view line) {
    const std::vector<std::string_view> fields = Fields(line);
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    // The number of optional fields varies, so the type is found from the dash. A line without one
    // has distance 0 and is skipped here too, before dash[3] is read.
    if (fields.size() < 5 || std::distance(dash, fields.end()) < 4) return;
    const std::string_view type = dash[1], superOptions = dash[3];
    Mount* mount = nullptr;
    if (type == "cgroup2") mount = &unified;
    if (type == "cgroup" && HasToken(superOptions, "cpu")) mount = &cpu;
    // The first mount of each kind is kept; an empty point marks one not found yet.
    if (mount != nullptr && mount->point.empty()) *mount = Mount{std::string(fields[4]), std::string(fields[3])};
  });
  // cgroup: HIERARCHY:CONTROLLERS:PATH; v2's line is "0::PATH".
  CgroupQuotaFolders folders;
  // Needs the mounts gathered above: FoldersOf returns nothing for a hierarchy without a mount
  // point.
  ForEachLine(ownGroups, [&](std::string_view line) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) return;
    const std::string_view hierarchy = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    // Split at the first two colons only, so a colon within the path stays part of it.
    const std::string_view path = line.substr(second + 1);
    if (hierarchy == "0" && controllers.empty()) {
      folders.unified = FoldersOf(unified, path);
    } else if (HasToken(controllers, "cpu")) {
      folders.cpu = FoldersOf(cpu, path);
    }
  });
  return folders;
}

std::size_t LowerToQuota(std::size_t cores, std::size_t quotaCores) {
  if (quotaCores != 0) cores = std::min(cores, quotaCores);
  return std::max<std::size_t>(cores, 1);
}

std::size_t HostUsableCores() {
  std::size_t cores = AffinityCores();
  const CgroupQuotaFolders folders = CgroupQuotaFoldersOf(ReadKernelText("/proc/self/mountinfo"),
                                                          ReadKernelText("/proc/self/cgroup"));
  // A group is also bound by the limits above it, so the lowest counts: 8 cores with a quota of 4
  // and a parent's quota of 2 end at 2.
  for (const std::string& folder : folders.unified) {
    cores = LowerToQuota(cores, CoresOfCpuMax(ReadKernelText(folder + "/cpu.max")));
  }
  for (const std::string& folder : folders.cpu) {
    cores = LowerToQuota(cores, CoresOfCfsQuota(ReadKernelText(folder + "/cpu.cfs_quota_us"),
                                                ReadKernelText(folder + "/cpu.cfs_period_us")));
  }
  return LowerToQuota(cores, 0);
}

}  // namespace zorv::platform
