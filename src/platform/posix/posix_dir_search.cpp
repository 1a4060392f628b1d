#include "platform/posix/posix_dir_search.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/listed_search.h"
#include "platform/name_rules.h"
#include "platform/posix/posix_file.h"
#include "platform/posix/posix_fs_types.h"
#include "platform/posix/posix_status.h"

namespace zorv::platform {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

bool Deliverable(unsigned mode) { return S_ISREG(mode) || S_ISDIR(mode); }

DirEntry MakeEntry(std::string_view name, const struct stat& st) {
  DirEntry entry;
  entry.name = std::string(name);
  entry.attributes = AttributesOf(name, st.st_mode);
  entry.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  return entry;
}

}  // namespace

std::uint32_t AttributesOf(std::string_view name, unsigned mode) {
  std::uint32_t attributes = S_ISDIR(mode) ? kAttrDirectory : kAttrArchive;
  if (name.starts_with('.')) attributes |= kAttrHidden;
  if ((mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  return attributes;
}

std::unique_ptr<DirSearch> ListMatching(const std::string& hostDir, std::string_view pattern,
                                        Status* status) {
  UniqueFd directory(RetryOnInterrupt([&] {
    return ::open(hostDir.empty() ? "." : hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }));
  if (!directory.valid()) {
    SetStatus(status, ErrnoStatus());
    return nullptr;
  }
  return ListMatchingAt(std::move(directory), pattern, status);
}

std::unique_ptr<DirSearch> ListMatchingAt(UniqueFd directory, std::string_view pattern,
                                          Status* status) {
  UniqueDir dir(::fdopendir(directory.get()));
  if (!dir) {
    SetStatus(status, ErrnoStatus());
    return nullptr;
  }
  directory.Release();  // the stream owns it now
  const int fd = ::dirfd(dir.get());
  if (OnPseudoFileSystem(fd)) return SearchOver({}, status);

  std::vector<DirEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* found = ::readdir(dir.get());
    if (found == nullptr) {
      if (errno != 0 && entries.empty()) {
        SetStatus(status, ErrnoStatus());
        return nullptr;
      }
      break;
    }
    const std::string_view name = found->d_name;
    if (!MatchesWildcard(pattern, name)) continue;
    struct stat st {};
    if (::fstatat(fd, found->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // A directory that can be read but not searched lists names whose
      // entries cannot be examined: it fails as one that cannot be listed.
      if (errno == EACCES) {
        SetStatus(status, ErrnoStatus());
        return nullptr;
      }
      continue;  // gone since it was listed
    }
    if (!Deliverable(st.st_mode)) continue;
    entries.push_back(MakeEntry(name, st));
  }
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return EntryNameLess(a.name, b.name); });
  return SearchOver(std::move(entries), status);
}

std::unique_ptr<DirSearch> FindNamed(const std::string& hostPath, std::string_view entryName,
                                     Status* status) {
  UniqueFd fd;
  struct stat st {};
  if (Status s = OpenAndStat(AT_FDCWD, hostPath.c_str(), O_PATH, &fd, &st); !s.ok()) {
    SetStatus(status, s);
    return nullptr;
  }
  if (!Deliverable(st.st_mode) || OnPseudoFileSystem(fd.get())) return SearchOver({}, status);
  std::vector<DirEntry> entries;
  entries.push_back(MakeEntry(entryName, st));
  return SearchOver(std::move(entries), status);
}

}  // namespace zorv::platform
