#include "platform/posix/posix_file_system.h"

#include <cerrno>

#include <atomic>
#include <chrono>
#include <optional>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/io_error_codes.h"
#include "platform/listed_search.h"
#include "platform/name_rules.h"
#include "platform/posix/posix_dir_search.h"
#include "platform/posix/posix_file.h"
#include "platform/posix/posix_fs_types.h"
#include "platform/posix/posix_status.h"
#include "platform/posix/posix_tree_entry.h"

namespace zorv::platform {

namespace {

constexpr std::uint32_t kDriveCBit = 1u << ('C' - 'A');

bool ReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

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

std::unique_ptr<EntrySearch> PosixFileSystem::ListEntries(WalkedEntry& directory,
                                                          std::string_view pattern,
                                                          TreeListing listing, Status* status) {
  std::shared_ptr<TreeDirectory> opened;
  if (Status s = ReachDirectory(names_, directory, &opened); !s.ok()) {
    SetStatus(status, s);
    return nullptr;
  }
  return ListTreeDirectory(opened, directory.name(), pattern, listing, status);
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
  const auto sizeAtOpen = mode.writing ? std::nullopt : std::optional<std::int64_t>(st.st_size);
  return std::make_unique<PosixFile>(std::move(fd), sizeAtOpen);
}

std::unique_ptr<File> PosixFileSystem::OpenExisting(std::string_view name, Access access,
                                                    Status* status) {
  return OpenHost(name, {OpenFlags(access), access != Access::kRead, false}, status);
}

std::unique_ptr<File> PosixFileSystem::Create(std::string_view name, Status* status) {
  return OpenHost(name, {O_WRONLY | O_CREAT, true, true}, status);
}

std::unique_ptr<File> PosixFileSystem::CreateNew(std::string_view name, Status* status) {
  return OpenHost(name, {O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, true, false}, status);
}

std::unique_ptr<File> PosixFileSystem::OpenAppend(std::string_view name, Status* status) {
  // O_NOFOLLOW: a link of that name fails with ELOOP, so whoever can write
  // the directory cannot point the appended lines at a file elsewhere.
  return OpenHost(name, {O_WRONLY | O_APPEND | O_NOFOLLOW, true, false}, status);
}

Status PosixFileSystem::EnsureFile(std::string_view name, std::string_view contents) {
  std::string host;
  if (Status s = names_.ToHostPath(name, &host); !s.ok()) return s;
  struct stat st {};
  if (::lstat(host.c_str(), &st) == 0) return Status::Ok();
  if (errno != ENOENT) return ErrnoStatus();
  // A name of this process and this moment, so that no other run's
  // temporary file is taken.
  const std::size_t slash = host.find_last_of('/');
  const std::size_t leafStart = slash == std::string::npos ? 0 : slash + 1;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::string temporary = host.substr(0, leafStart) + "." + host.substr(leafStart) + "." +
                                std::to_string(::getpid()) + "." + std::to_string(now) + ".tmp";
  UniqueFd fd;
  Status status = OpenAndStat(AT_FDCWD, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                              &fd, &st);
  if (!status.ok()) return status;
  std::size_t written = 0;
  status = WriteAll(fd.get(), contents.data(), contents.size(), &written);
  if (status.ok() && written != contents.size()) status = Status::Error(common::kShortWrite);
  if (::close(fd.Release()) != 0 && status.ok() && errno != EINTR) status = ErrnoStatus();
  // EEXIST: the name was taken meanwhile, by another run's file or by
  // anything else; either way it is left as it is.
  if (status.ok() && ::link(temporary.c_str(), host.c_str()) != 0) {
    // A file system without hard links (FAT) renames without replacing.
    const bool renamed = (errno == EPERM || errno == EOPNOTSUPP) &&
                         ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, host.c_str(),
                                     RENAME_NOREPLACE) == 0;
    if (!renamed && errno != EEXIST) status = ErrnoStatus();
  }
  static_cast<void>(::unlink(temporary.c_str()));
  return status;
}

std::unique_ptr<File> PosixFileSystem::OpenEntry(WalkedEntry& file, Status* status) {
  FileInTree found;
  HeldFile held;
  Status s = ReachFile(names_, file, &found);
  if (s.ok()) s = HoldRegularFile(found.directory->fd.get(), found.leaf.c_str(), found.follow, &held);
  // A file the listing delivered without a look: this look says whether
  // it is still a regular file, and its size.
  EntryAccess::RecordLook(file, s.ok(), static_cast<std::uint64_t>(held.st.st_size));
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

Status PosixFileSystem::RemoveScannedFile(const ScannedObject* scanned) {
  const auto* entry =
      scanned == nullptr ? nullptr : dynamic_cast<const ScannedEntry*>(scanned->held.get());
  if (entry == nullptr || entry->origin.directory == nullptr) return Status::Error(ENOENT);
  const int dir = entry->origin.directory->fd.get();
  const char* leaf = entry->origin.leaf.c_str();
  // The entry as the held directory has it now, never followed: it must
  // still be the object the scan read (which the entry's descriptor keeps
  // from going) before anything is changed.
  struct stat st {};
  if (::fstatat(dir, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0) return ErrnoStatus();
  if (Status s = RefuseNonRegular(st); !s.ok()) return s;
  if (IdentityOf(st) != scanned->identity) return Status::Error(ENOENT);
  // The mode belongs to the inode that other hard links still name, so it
  // is put back afterwards; it is changed through the descriptor of the
  // object, never by name. A failure to clear read-only is left to the
  // delete to report.
  const int object = entry->object.get();
  const mode_t mode = st.st_mode & 07777;
  const bool cleared = ReadOnly(st) && ::fchmod(object, mode | S_IWUSR) == 0;
  // unlinkat never follows the last component, and works in the held
  // directory alone.
  const Status removed = ::unlinkat(dir, leaf, 0) == 0 ? Status::Ok() : ErrnoStatus();
  if (cleared) static_cast<void>(::fchmod(object, mode));
  return removed;
}

}  // namespace zorv::platform
