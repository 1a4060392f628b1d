#include "platform/posix/posix_tree.h"

#include <cerrno>
#include <cstdio>

#include <atomic>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/utf8_text.h"
#include "platform/posix/posix_dir_search.h"
#include "platform/posix/posix_file.h"
#include "platform/posix/posix_fs_types.h"
#include "platform/posix/posix_status.h"
#include "platform/posix/posix_tree_entry.h"

namespace zorv::platform {

namespace {

constexpr std::uint32_t kDriveCBit = 1u << ('C' - 'A');

bool ReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// The /proc folder of this process's descriptors, in which the name of a
// descriptor reaches the very inode it holds; -1 on a host without /proc.
// Opened once per process, by whichever thread asks first (one that loses
// the race closes its own): a forked child forgets the one it inherited,
// which names its parent's descriptors, and opens its own.
constexpr int kFolderNotOpened = -2;
std::atomic<int> descriptorFolder{kFolderNotOpened};

void ForgetDescriptorFolder() {
  if (const int folder = descriptorFolder.exchange(kFolderNotOpened); folder >= 0) ::close(folder);
}

int DescriptorFolder() {
  static const bool forgottenInChildren = ::pthread_atfork(nullptr, nullptr, &ForgetDescriptorFolder) == 0;
  static_cast<void>(forgottenInChildren);
  int folder = descriptorFolder.load(std::memory_order_acquire);
  if (folder != kFolderNotOpened) return folder;
  const int opened = ::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (descriptorFolder.compare_exchange_strong(folder, opened, std::memory_order_acq_rel)) {
    return opened;
  }
  if (opened >= 0) ::close(opened);
  return folder;
}

// Opens the held file for reading: through /proc, the very inode. A host
// without /proc opens the entry `leaf` of `directory` again without
// following links and keeps it only when it is the same file.
Status ReopenForReading(const HeldFile& held, int directory, const std::string& leaf,
                        UniqueFd* fd) {
  constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // The held inode's type never changes: checked here, nothing but a
  // regular file is ever opened through it.
  if (Status s = RefuseNonRegular(held.st); !s.ok()) return s;
  if (const int folder = DescriptorFolder(); folder >= 0) {
    const std::string number = std::to_string(held.fd.get());
    fd->Reset(RetryOnInterrupt([&] { return ::openat(folder, number.c_str(), kReadFlags); }));
    return fd->valid() ? Status::Ok() : ErrnoStatus();
  }
  struct stat st {};
  Status opened = OpenAndStat(directory, leaf.c_str(), kReadFlags | O_NOFOLLOW, fd, &st);
  if (opened.ok() && IdentityOf(st) != IdentityOf(held.st)) {
    fd->Reset();
    return Status::Error(EINVAL);
  }
  return opened;
}

// Whether a look's failure says that no regular file is where the listing
// found one: gone, a link, a directory or another kind of entry.
bool FoundNoFile(Status look) {
  switch (look.code) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case EISDIR:
    case EINVAL:
      return true;
    default:
      return false;
  }
}

// A name for an entry on its way out of its directory: the process's own,
// new for each deletion, and short enough to fit beside any name.
std::string OutgoingName() {
  static std::atomic<unsigned> next{0};
  return ".zorv-" + std::to_string(::getpid()) + "-" + std::to_string(next++) + ".del";
}

// Removes the entry `name` of `dir`, checked to be the object open as
// `object` whose status is `st`. The mode belongs to the inode that other
// hard links still name, so read-only is cleared through the object's
// descriptor, never by name, and put back afterwards; a failure to clear it
// is left to the removal to report.
Status RemoveChecked(int dir, const char* name, const struct stat& st, int object) {
  const mode_t mode = st.st_mode & 07777;
  const bool cleared = ReadOnly(st) && ::fchmod(object, mode | S_IWUSR) == 0;
  // unlinkat never follows the last component, and works in the held
  // directory alone.
  const Status removed = ::unlinkat(dir, name, 0) == 0 ? Status::Ok() : ErrnoStatus();
  if (cleared) static_cast<void>(::fchmod(object, mode));
  return removed;
}

}  // namespace

PosixTree::PosixTree(PosixNames& names) : names_(names) {}

std::uint32_t PosixTree::LogicalDrives() { return kDriveCBit; }

DriveCategory PosixTree::DriveCategoryOf(char letter) {
  if (letter != 'C') return DriveCategory::kInvalid;
  return DriveCategoryOfPath(names_.driveCRoot().c_str());
}

std::string PosixTree::HostSpelling(std::string_view typed) { return names_.HostSpelling(typed); }

std::unique_ptr<EntrySearch> PosixTree::ListEntries(WalkedEntry& directory,
                                                          std::string_view pattern,
                                                          TreeListing listing, Status* status) {
  std::shared_ptr<TreeDirectory> opened;
  if (Status s = ReachDirectory(names_, directory, &opened); !s.ok()) {
    SetStatus(status, s);
    return nullptr;
  }
  return ListTreeDirectory(opened, directory.name(), pattern, listing, status);
}

std::unique_ptr<File> PosixTree::OpenEntry(WalkedEntry& file, Status* status) {
  FileInTree found;
  HeldFile held;
  Status s = ReachFile(names_, file, &found);
  if (s.ok()) s = HoldRegularFile(found.directory->fd.get(), found.leaf.c_str(), found.follow, &held);
  // A file the listing delivered without a look: this look says whether
  // it is still a regular file, and its size. A look the system could not
  // take (short of descriptors or memory) finds nothing gone: the open's
  // failure is the file's line.
  EntryAccess::RecordLook(file, s.ok() || !FoundNoFile(s), static_cast<std::uint64_t>(held.st.st_size));
  UniqueFd fd;
  if (s.ok()) s = ReopenForReading(held, found.directory->fd.get(), found.leaf, &fd);
  SetStatus(status, s);
  if (!s.ok()) return nullptr;
  // The held status is that of the very file opened: it answers the size,
  // and says which object the deletion of a scanned file may remove.
  auto opened = std::make_unique<PosixFile>(std::move(fd), static_cast<std::int64_t>(held.st.st_size));
  opened->SetOrigin({std::move(found.directory), std::move(found.leaf), IdentityOf(held.st)});
  return opened;
}

Status PosixTree::RemoveScannedFile(const WalkedEntry& /*file*/, const ScannedObject* scanned) {
  const auto* entry =
      scanned == nullptr ? nullptr : dynamic_cast<const ScannedEntry*>(scanned->held.get());
  if (entry == nullptr || entry->origin.directory == nullptr) return Status::Error(ENOENT);
  const int dir = entry->origin.directory->fd.get();
  const char* leaf = entry->origin.leaf.c_str();
  const int object = entry->object.get();
  // The entry as the held directory has it now, never followed: it must
  // still be the object the scan read (which the entry's descriptor keeps
  // from going) before anything is changed.
  struct stat st {};
  if (::fstatat(dir, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0) return ErrnoStatus();
  if (Status s = RefuseNonRegular(st); !s.ok()) return s;
  if (IdentityOf(st) != scanned->identity) return Status::Error(ENOENT);
  // The entry moves to a name of this process's own in the same directory,
  // replacing nothing: the move takes whatever the entry names at that
  // instant, which is checked again, and a file renamed to the entry's
  // name after it is never touched. Only then is the object changed and
  // removed.
  const std::string outgoing = OutgoingName();
  if (::renameat2(dir, leaf, dir, outgoing.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return ErrnoStatus();
    // A file system without a move that replaces nothing: removed by its
    // name, as checked.
    return RemoveChecked(dir, leaf, st, object);
  }
  struct stat moved {};
  const bool same = ::fstatat(dir, outgoing.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(moved.st_mode) && IdentityOf(moved) == scanned->identity;
  const Status removed = same ? RemoveChecked(dir, outgoing.c_str(), moved, object)
                              : Status::Error(ENOENT);
  // Another object that took the name between the check and the move, or
  // one that could not be removed, goes back where it was, untouched.
  if (!removed.ok()) static_cast<void>(::renameat2(dir, outgoing.c_str(), dir, leaf, RENAME_NOREPLACE));
  return removed;
}

}  // namespace zorv::platform
