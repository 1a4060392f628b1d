#include "platform/posix/posix_tree_entry.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

namespace zorv::platform {

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Below the trusted prefix only "/" separates: the walk joins with it.
constexpr char kWalkSeparator = '/';

// The trusted prefix cut back to a component boundary of `name`.
std::size_t TrustedBoundary(std::string_view name, std::size_t trustedPrefix) {
  std::size_t k = std::min(trustedPrefix, name.size());
  if (k == name.size() || PosixNames::IsSeparator(name[k])) return k;
  while (k > 0 && !PosixNames::IsSeparator(name[k - 1]) && name[k - 1] != ':') --k;
  return k;
}

// Where the components below the trusted part begin: past the separators
// that end the trusted part (the user's, so "\\" counts) and the walk's "/"
// after them; npos when the user named the entry itself.
std::size_t FirstWalkedComponent(std::string_view name, std::size_t boundary,
                                 std::size_t trustedPrefix) {
  std::size_t pos = boundary;
  while (pos < name.size() &&
         (pos < trustedPrefix ? PosixNames::IsSeparator(name[pos]) : name[pos] == kWalkSeparator)) {
    ++pos;
  }
  return pos < name.size() ? pos : std::string_view::npos;
}

// Where the entry's own name begins when the walk's part of `name` ends in
// it, or npos: the entry follows the walk's last "/", or the trusted prefix
// when that ends with a separator.
std::size_t WalkedLeafStart(std::string_view name, std::size_t trustedPrefix) {
  if (trustedPrefix == 0 || trustedPrefix >= name.size()) return std::string_view::npos;
  const std::size_t slash = name.find_last_of(kWalkSeparator);
  std::size_t start = std::string_view::npos;
  if (slash != std::string_view::npos && slash >= trustedPrefix) {
    start = slash + 1;
  } else if (PosixNames::IsSeparator(name[trustedPrefix - 1])) {
    start = trustedPrefix;
  }
  if (start == std::string_view::npos) return start;
  const std::string_view leaf = name.substr(start);
  return leaf.empty() || leaf == "." || leaf == ".." ? std::string_view::npos : start;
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
  const std::size_t boundary = std::max(TrustedBoundary(name, trustedPrefix), rest);
  std::size_t pos = FirstWalkedComponent(name, boundary, trustedPrefix);

  if (pos == std::string_view::npos) {
    // The user named the entry itself: resolve it the ordinary way.
    std::string host;
    if (Status s = names.ToHostPath(name, &host); !s.ok()) return s;
    const std::size_t slash = host.find_last_of('/');
    const std::string hostDir =
        slash == std::string::npos ? "" : host.substr(0, slash == 0 ? 1 : slash);
    entry->leaf = slash == std::string::npos ? host : host.substr(slash + 1);
    entry->userNamed = true;
    return OpenDirectory(hostDir, &entry->directory);
  }

  std::string trustedHost = base;
  if (boundary > rest) {
    if (Status s = names.ToHostDirectory(name.substr(0, boundary), &trustedHost); !s.ok()) return s;
  }
  UniqueFd dir;
  if (Status s = OpenDirectory(trustedHost, &dir); !s.ok()) return s;

  for (;;) {
    const std::size_t end = std::min(name.find(kWalkSeparator, pos), name.size());
    const std::string component(name.substr(pos, end - pos));
    const std::size_t next = name.find_first_not_of(kWalkSeparator, end);
    if (next == std::string_view::npos) {
      entry->directory = std::move(dir);
      entry->leaf = component;
      entry->userNamed = false;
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

Status TreeDirectoryCache::Reach(PosixNames& names, std::string_view name,
                                 std::size_t trustedPrefix, int* directory, std::string* leaf,
                                 bool* userNamed) {
  const std::size_t leafStart = WalkedLeafStart(name, trustedPrefix);
  std::string key;
  if (leafStart != std::string_view::npos) {
    key.assign(name.substr(0, leafStart));
    key += '|';
    key += std::to_string(trustedPrefix);
    if (directory_.valid() && key == key_) {
      *directory = directory_.get();
      leaf->assign(name.substr(leafStart));
      *userNamed = false;
      return Status::Ok();
    }
  }
  TreeEntry entry;
  key_.clear();
  directory_.Reset();
  if (Status s = OpenTreeEntry(names, name, trustedPrefix, &entry); !s.ok()) return s;
  directory_ = std::move(entry.directory);
  if (leafStart != std::string_view::npos && !entry.userNamed) key_ = std::move(key);
  *directory = directory_.get();
  *leaf = std::move(entry.leaf);
  *userNamed = entry.userNamed;
  return Status::Ok();
}

}  // namespace zorv::platform
