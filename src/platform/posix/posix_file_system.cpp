#include "platform/posix/posix_file_system.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/name_rules.h"
#include "platform/posix/posix_dir_search.h"
#include "platform/posix/posix_file.h"
#include "platform/posix/posix_fs_types.h"
#include "platform/posix/posix_status.h"
#include "platform/posix/posix_tree_entry.h"

namespace zorv::platform {

namespace {

constexpr std::uint32_t kDriveCBit = 1u << ('C' - 'A');
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

bool ReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

Status RefuseNonRegular(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return Status::Ok();
  if (S_ISDIR(st.st_mode)) return Status::Error(EISDIR);
  if (S_ISLNK(st.st_mode)) return Status::Error(ELOOP);
  return Status::Error(EINVAL);
}

mode_t ModeWithAttributes(mode_t mode, std::uint32_t attributes) {
  return (attributes & kAttrReadOnly) != 0 ? (mode & ~kAnyWrite) : (mode | S_IWUSR);
}

int OpenFlags(Access access) {
  switch (access) {
    case Access::kRead:
      return O_RDONLY;
    case Access::kWrite:
      return O_WRONLY;
    case Access::kReadWrite:
      return O_RDWR;
  }
  return O_RDONLY;
}

// The directory part and last component of a search pattern.
void SplitPattern(std::string_view pattern, std::string_view* dir, std::string_view* last) {
  std::size_t cut = pattern.find_last_of("/\\");
  if (cut == std::string_view::npos) {
    cut = (pattern.size() >= 2 && pattern[1] == ':') ? 2 : 0;
  } else {
    ++cut;
  }
  *dir = pattern.substr(0, cut);
  *last = pattern.substr(cut);
}

// The name through which the file an O_PATH descriptor holds is reached
// again: whatever the directory entry leads to by now, this is that inode.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens for reading the regular file that `held` (an O_PATH descriptor of
// the entry `leaf` in `directory`) stands for. Through /proc the very inode
// is opened, so no FIFO or device put in the entry's place can be. A host
// without /proc opens the entry again without following links and keeps it
// only when it is the same file.
Status ReopenForReading(int held, const struct stat& heldStat, int directory,
                        const std::string& leaf, UniqueFd* fd) {
  constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
  struct stat st {};
  Status opened = OpenAndStat(AT_FDCWD, DescriptorPath(held).c_str(), kReadFlags, fd, &st);
  if (opened.code == ENOENT) {
    opened = OpenAndStat(directory, leaf.c_str(), kReadFlags | O_NOFOLLOW, fd, &st);
  }
  if (opened.ok() && !SameInode(st, heldStat)) {
    fd->Reset();
    return Status::Error(EINVAL);
  }
  return opened;
}

}  // namespace

PosixFileSystem::PosixFileSystem(std::string driveCRoot) : names_(std::move(driveCRoot)) {}

std::uint32_t PosixFileSystem::LogicalDrives() const { return kDriveCBit; }

DriveCategory PosixFileSystem::DriveCategoryOf(char letter) const {
  if (letter != 'C') return DriveCategory::kInvalid;
  return DriveCategoryOfPath(names_.driveCRoot().c_str());
}

std::unique_ptr<DirSearch> PosixFileSystem::FindFirst(std::string_view pattern, Status* status) {
  std::string_view dirPart, last;
  SplitPattern(pattern, &dirPart, &last);
  if (last.empty()) {
    SetStatus(status, Status::Error(ENOENT));
    return nullptr;
  }
  std::string hostDir;
  if (Status s = names_.ToHostDirectory(dirPart, &hostDir); !s.ok()) {
    SetStatus(status, s);
    return nullptr;
  }
  if (HasWildcards(last)) return ListMatching(hostDir, last, status);

  std::string hostPath;
  if (Status s = names_.ToHostPath(pattern, &hostPath); !s.ok()) {
    SetStatus(status, s);
    return nullptr;
  }
  const std::size_t slash = hostPath.find_last_of('/');
  const std::string entryName = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  return FindNamed(hostPath, entryName, status);
}

std::unique_ptr<File> PosixFileSystem::OpenHost(std::string_view name, const OpenMode& mode,
                                                Status* status) {
  // O_NONBLOCK keeps a FIFO from blocking the open (it is refused below); it
  // has no effect on a regular file, so it stays.
  const int flags = mode.flags | O_NONBLOCK | O_NOCTTY;
  UniqueFd fd;
  struct stat st {};
  // A file that is opened, not created, is first tried as spelled; only a
  // miss costs the case resolution. A created name is resolved first, so
  // that an existing entry in another case is the one used.
  std::string host;
  Status opened = Status::Error(ENOENT);
  if ((mode.flags & O_CREAT) == 0) {
    if (Status s = names_.ToHostPathFirstTry(name, &host); !s.ok()) {
      SetStatus(status, s);
      return nullptr;
    }
    opened = OpenAndStat(AT_FDCWD, host.c_str(), flags, &fd, &st);
  }
  if (opened.code == ENOENT) {
    std::string resolved;
    if (Status s = names_.ToHostPath(name, &resolved); !s.ok()) {
      SetStatus(status, s);
      return nullptr;
    }
    if (resolved != host) opened = OpenAndStat(AT_FDCWD, resolved.c_str(), flags, &fd, &st);
  }
  if (!opened.ok()) {
    SetStatus(status, opened);
    return nullptr;
  }
  Status refusal = RefuseNonRegular(st);
  if (refusal.ok() && mode.writing && ReadOnly(st)) refusal = Status::Error(EACCES);
  if (!refusal.ok()) {
    SetStatus(status, refusal);
    return nullptr;
  }
  // Truncated only after the read-only check, so a refused Create leaves the
  // file as it was.
  if (mode.truncate && RetryOnInterrupt([&] { return ::ftruncate(fd.get(), 0); }) != 0) {
    SetStatus(status, ErrnoStatus());
    return nullptr;
  }
  SetStatus(status, Status::Ok());
  return std::make_unique<PosixFile>(std::move(fd));
}

std::unique_ptr<File> PosixFileSystem::OpenExisting(std::string_view name, Access access,
                                                    Status* status) {
  return OpenHost(name, {OpenFlags(access), access != Access::kRead, false}, status);
}

std::unique_ptr<File> PosixFileSystem::Create(std::string_view name, Status* status) {
  return OpenHost(name, {O_WRONLY | O_CREAT, true, true}, status);
}

std::unique_ptr<File> PosixFileSystem::CreateNew(std::string_view name, Status* status) {
  return OpenHost(name, {O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, true, false}, status);
}

std::unique_ptr<File> PosixFileSystem::OpenAppend(std::string_view name, Status* status) {
  return OpenHost(name, {O_WRONLY | O_APPEND, true, false}, status);
}

std::unique_ptr<File> PosixFileSystem::OpenInTree(std::string_view name, std::size_t trustedPrefix,
                                                  Status* status) {
  int directory = -1;
  std::string leaf;
  bool userNamed = false;
  Status s = treeDirectory_.Reach(names_, name, trustedPrefix, &directory, &leaf, &userNamed);
  // O_PATH opens nothing of the file: a FIFO or device found here is looked
  // at, not opened. Only a name the user gave whole is followed.
  UniqueFd held;
  struct stat st {};
  if (s.ok()) s = OpenAndStat(directory, leaf.c_str(), O_PATH | (userNamed ? 0 : O_NOFOLLOW), &held, &st);
  if (s.ok()) s = RefuseNonRegular(st);
  UniqueFd fd;
  if (s.ok()) s = ReopenForReading(held.get(), st, directory, leaf, &fd);
  SetStatus(status, s);
  if (!s.ok()) return nullptr;
  return std::make_unique<PosixFile>(std::move(fd));
}

Status PosixFileSystem::SetAttributes(std::string_view name, std::uint32_t attributes) {
  std::string host;
  if (Status s = names_.ToHostPath(name, &host); !s.ok()) return s;
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) return ErrnoStatus();
  if (::chmod(host.c_str(), ModeWithAttributes(st.st_mode & 07777, attributes)) != 0) {
    return ErrnoStatus();
  }
  return Status::Ok();
}

Status PosixFileSystem::SetAttributesInTree(std::string_view name, std::uint32_t attributes,
                                            std::size_t trustedPrefix) {
  TreeEntry entry;
  if (Status s = OpenTreeEntry(names_, name, trustedPrefix, &entry); !s.ok()) return s;
  // Opened without following, so the mode changed is that of the entry the
  // walk found, never that of a link's target; O_NONBLOCK keeps a FIFO put
  // there meanwhile from blocking the open.
  UniqueFd fd;
  struct stat st {};
  if (Status s = OpenAndStat(entry.directory.get(), entry.leaf.c_str(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, &fd, &st);
      !s.ok()) {
    return s;
  }
  if (Status s = RefuseNonRegular(st); !s.ok()) return s;
  if (::fchmod(fd.get(), ModeWithAttributes(st.st_mode & 07777, attributes)) != 0) {
    return ErrnoStatus();
  }
  return Status::Ok();
}

Status PosixFileSystem::RemoveFile(std::string_view name, std::size_t trustedPrefix) {
  TreeEntry entry;
  if (Status s = OpenTreeEntry(names_, name, trustedPrefix, &entry); !s.ok()) return s;
  struct stat st {};
  if (::fstatat(entry.directory.get(), entry.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return ErrnoStatus();
  }
  if (Status s = RefuseNonRegular(st); !s.ok()) return s;
  if (ReadOnly(st)) return Status::Error(EACCES);
  // unlinkat never follows the last component: if the entry was swapped for
  // a link since the check, the link goes, not what it points to.
  if (::unlinkat(entry.directory.get(), entry.leaf.c_str(), 0) != 0) return ErrnoStatus();
  return Status::Ok();
}

Status PosixFileSystem::RemoveFileForced(std::string_view name, std::size_t trustedPrefix) {
  TreeEntry entry;
  if (Status s = OpenTreeEntry(names_, name, trustedPrefix, &entry); !s.ok()) return s;
  // The file is held by an O_PATH descriptor (nothing of it opened), so its
  // mode can be put back after the entry is gone: the mode belongs to the
  // inode, which other hard links still name.
  UniqueFd held;
  struct stat st {};
  if (Status s = OpenAndStat(entry.directory.get(), entry.leaf.c_str(), O_PATH | O_NOFOLLOW,
                             &held, &st);
      !s.ok()) {
    return s;
  }
  if (Status s = RefuseNonRegular(st); !s.ok()) return s;
  const std::string heldPath = DescriptorPath(held.get());
  const mode_t mode = st.st_mode & 07777;
  // A failure to clear read-only is left to the delete to report (EACCES).
  const bool cleared = ReadOnly(st) &&
                       ::chmod(heldPath.c_str(), ModeWithAttributes(mode, kAttrArchive)) == 0;
  const Status removed = RemoveFile(name, trustedPrefix);
  if (cleared) static_cast<void>(::chmod(heldPath.c_str(), mode));
  return removed;
}

}  // namespace zorv::platform
