#include "platform/posix/posix_tree_entry.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

namespace zorv::platform {

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The trusted prefix cut back to a component boundary of `name`.
std::size_t TrustedBoundary(std::string_view name, std::size_t trustedPrefix) {
  std::size_t k = std::min(trustedPrefix, name.size());
  if (k == name.size() || PosixNames::IsSeparator(name[k])) return k;
  while (k > 0 && !PosixNames::IsSeparator(name[k - 1]) && name[k - 1] != ':') --k;
  return k;
}

Status OpenDirectory(const std::string& hostDir, UniqueFd* fd) {
  fd->Reset(RetryOnInterrupt(
      [&] { return ::open(hostDir.empty() ? "." : hostDir.c_str(), kDirectoryFlags); }));
  return fd->valid() ? Status::Ok() : ErrnoStatus();
}

}  // namespace

Status OpenTreeEntry(PosixNames& names, std::string_view name, std::size_t trustedPrefix,
                     TreeEntry* entry) {
  constexpr std::string_view kSeparators = "/\\";
  std::string base;
  std::size_t rest = 0;
  if (Status s = names.SplitBase(name, &base, &rest); !s.ok()) return s;
  const std::size_t boundary = std::max(TrustedBoundary(name, trustedPrefix), rest);
  std::size_t pos = name.find_first_not_of(kSeparators, boundary);

  if (pos == std::string_view::npos) {
    // The user named the entry itself: resolve it the ordinary way.
    std::string host;
    if (Status s = names.ToHostPath(name, &host); !s.ok()) return s;
    const std::size_t slash = host.find_last_of('/');
    const std::string hostDir =
        slash == std::string::npos ? "" : host.substr(0, slash == 0 ? 1 : slash);
    entry->leaf = slash == std::string::npos ? host : host.substr(slash + 1);
    return OpenDirectory(hostDir, &entry->directory);
  }

  std::string trustedHost = base;
  if (boundary > rest) {
    if (Status s = names.ToHostDirectory(name.substr(0, boundary), &trustedHost); !s.ok()) return s;
  }
  UniqueFd dir;
  if (Status s = OpenDirectory(trustedHost, &dir); !s.ok()) return s;

  for (;;) {
    const std::size_t end = PosixNames::ComponentEnd(name, pos, [&](std::string_view whole) {
      struct stat st {};
      return ::fstatat(dir.get(), std::string(whole).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    });
    const std::string component(name.substr(pos, end - pos));
    const std::size_t next = name.find_first_not_of(kSeparators, end);
    if (next == std::string_view::npos) {
      entry->directory = std::move(dir);
      entry->leaf = component;
      return Status::Ok();
    }
    pos = next;
    if (component == ".") continue;
    if (component == "..") return Status::Error(EINVAL);
    UniqueFd below(RetryOnInterrupt(
        [&] { return ::openat(dir.get(), component.c_str(), kDirectoryFlags | O_NOFOLLOW); }));
    if (!below.valid()) return ErrnoStatus();
    dir = std::move(below);
  }
}

}  // namespace zorv::platform
