/*
 * Turns a name into an open directory descriptor plus the last component. The part of the name
 * covered by the trusted prefix is resolved the ordinary way, symbolic links included; each
 * directory after it is opened relative to the one before, refusing links. The entry is filled in
 * by whichever of the two paths applies, and the leaf itself is not opened here.
 */
#include "platform/posix_tree_entry.h"

#include <algorithm>

#include <fcntl.h>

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
  std::string base;
  std::size_t rest = 0;
  if (Status s = names.SplitBase(name, &base, &rest); !s.ok()) return s;
  const std::size_t lastSep = name.find_last_of("/\\");
  // Without a separator past the base, the leaf starts where the base ends.
  const std::size_t leafStart =
      lastSep == std::string_view::npos || lastSep < rest ? rest : lastSep + 1;
  const std::size_t boundary = std::max(TrustedBoundary(name, trustedPrefix), rest);

  if (boundary >= leafStart) {
    // The user named the entry's directory (or the entry itself): resolve all
    // of it the ordinary way, then work on the last component.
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

  std::size_t pos = boundary;
  while (pos < leafStart) {
    if (PosixNames::IsSeparator(name[pos])) {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < leafStart && !PosixNames::IsSeparator(name[end])) ++end;
    const std::string component(name.substr(pos, end - pos));
    pos = end;
    if (component == ".") continue;
    // A step up could leave the trusted directory, so it is refused.
    if (component == "..") return Status::Error(EINVAL);
    // O_NOFOLLOW makes a symbolic link in this position fail the open.
    UniqueFd below(RetryOnInterrupt(
        [&] { return ::openat(dir.get(), component.c_str(), kDirectoryFlags | O_NOFOLLOW); }));
    if (!below.valid()) return ErrnoStatus();
    // The parent must stay open until openat has returned, so it is replaced only now.
    dir = std::move(below);
  }
  entry->directory = std::move(dir);
  entry->leaf = std::string(name.substr(leafStart));
  return Status::Ok();
}

}  // namespace zorv::platform
