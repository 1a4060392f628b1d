/*
 * Finds the host directory or file behind an entry of a walk. An entry the user named is
 * translated to a host path and opened from there, while one a listing delivered is looked up by
 * its leaf below the directory that listing kept open. ReachDirectory stores what it opened in the
 * entry, so a later call reuses it; ReachFile yields the directory, leaf and follow flag that
 * HoldRegularFile takes.
 */
#include "platform/posix/posix_tree_entry.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/posix/posix_file.h"
#include "platform/posix/posix_fs_types.h"

namespace zorv::platform {

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Opens the directory `name` relative to `at` (or AT_FDCWD) with `flags`
// added, as a walk's directory.
Status OpenTreeDirectory(int at, const char* name, int flags,
                         std::shared_ptr<TreeDirectory>* directory) {
  auto opened = std::make_shared<TreeDirectory>();
  opened->fd.Reset(RetryOnInterrupt([&] { return ::openat(at, name, kDirectoryFlags | flags); }));
  // `*directory` is assigned only after success, so a failed open leaves the caller's pointer as
  // it was.
  if (!opened->fd.valid()) return ErrnoStatus();
  opened->onPseudoFileSystem = OnPseudoFileSystem(opened->fd.get());
  *directory = std::move(opened);
  return Status::Ok();
}

// The directory a listing held for the entries it delivered.
std::shared_ptr<TreeDirectory> ListingDirectory(const WalkedEntry& entry) {
  return std::static_pointer_cast<TreeDirectory>(EntryAccess::Place(entry));
}

}  // namespace

Status RefuseNonRegular(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return Status::Ok();
  if (S_ISDIR(st.st_mode)) return Status::Error(EISDIR);
  if (S_ISLNK(st.st_mode)) return Status::Error(ELOOP);
  return Status::Error(EINVAL);
}

Status HoldRegularFile(int directory, const char* leaf, bool follow, HeldFile* held) {
  // With O_PATH, O_NOFOLLOW does not fail on a link but yields a descriptor of the link itself, so
  // it is the mode check below that refuses it with ELOOP.
  if (Status s = OpenAndStat(directory, leaf, O_PATH | (follow ? 0 : O_NOFOLLOW), &held->fd,
                             &held->st);
      !s.ok()) {
    return s;
  }
  const Status refusal = RefuseNonRegular(held->st);
  if (!refusal.ok()) held->fd.Reset();
  return refusal;
}

Status ReachDirectory(PosixNames& names, WalkedEntry& directory,
                      std::shared_ptr<TreeDirectory>* opened) {
  // A reference to the entry's own slot: the assignment at the end fills it for the next call.
  std::shared_ptr<EntryPlace>& self = EntryAccess::Self(directory);
  if (self != nullptr) {
    *opened = std::static_pointer_cast<TreeDirectory>(self);
    return Status::Ok();
  }
  Status s;
  if (EntryAccess::UserNamed(directory)) {
    std::string host;
    if (s = names.ToHostDirectory(directory.name(), &host); !s.ok()) return s;
    // openat fails with ENOENT on an empty path, hence ".".
    s = OpenTreeDirectory(AT_FDCWD, host.empty() ? "." : host.c_str(), 0, opened);
  } else {
    const auto parent = ListingDirectory(directory);
    if (parent == nullptr) return Status::Error(EINVAL);
    const std::string leaf(directory.leaf());
    s = OpenTreeDirectory(parent->fd.get(), leaf.c_str(), O_NOFOLLOW, opened);
  }
  if (s.ok()) self = *opened;
  return s;
}

Status ReachFile(PosixNames& names, const WalkedEntry& file, FileInTree* found) {
  if (!EntryAccess::UserNamed(file)) {
    found->directory = ListingDirectory(file);
    if (found->directory == nullptr) return Status::Error(EINVAL);
    found->leaf.assign(file.leaf());
    found->follow = false;
    return Status::Ok();
  }
  // The user named the file itself: resolved the ordinary way, and held
  // from the directory that holds it, for its deletion.
  std::string host;
  if (Status s = names.ToHostPath(file.name(), &host); !s.ok()) return s;
  const std::size_t slash = host.find_last_of('/');
  // "a.txt" gives "." and "a.txt", "d/a.txt" gives "d" and "a.txt"; for "/a.txt" the slash is at 0
  // and is kept, so the directory is "/" and not empty.
  const std::string hostDir = slash == std::string::npos ? "." : host.substr(0, slash == 0 ? 1 : slash);
  found->leaf = slash == std::string::npos ? host : host.substr(slash + 1);
  found->follow = true;
  return OpenTreeDirectory(AT_FDCWD, hostDir.c_str(), 0, &found->directory);
}

}  // namespace zorv::platform
