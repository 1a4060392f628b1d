#include "platform/posix/posix_files.h"

#include <cerrno>

#include <chrono>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/io_error_codes.h"
#include "platform/name_rules.h"
#include "platform/posix/posix_dir_search.h"
#include "platform/posix/posix_file.h"
#include "platform/posix/posix_status.h"
#include "platform/posix/posix_tree_entry.h"

namespace zorv::platform {

namespace {

constexpr auto kLockRetryInterval = std::chrono::milliseconds(5);

// The open folder that carries the lock; closing it releases the lock.
class PosixFolderLock final : public FolderLock {
 public:
  explicit PosixFolderLock(UniqueFd folder) : folder_(std::move(folder)) {}

 private:
  UniqueFd folder_;
};

// Opens the folder `hostPath` (read-only, as a directory, closed on exec)
// and takes flock(LOCK_EX) on it: the lock lives in the open folder, not in
// an entry, and the system drops it with the descriptor, also when the
// process dies. A lock held elsewhere is tried again every few milliseconds
// until `timeoutMs` has passed, then EWOULDBLOCK.
std::unique_ptr<FolderLock> LockHostFolder(const std::string& hostPath, int timeoutMs,
                                           Status* status) {
  UniqueFd folder(RetryOnInterrupt(
      [&] { return ::open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY); }));
  if (!folder.valid()) {
    SetStatus(status, ErrnoStatus());
    return nullptr;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (RetryOnInterrupt([&] { return ::flock(folder.get(), LOCK_EX | LOCK_NB); }) != 0) {
    if (errno != EWOULDBLOCK) {
      SetStatus(status, ErrnoStatus());
      return nullptr;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      SetStatus(status, Status::Error(EWOULDBLOCK));
      return nullptr;
    }
    std::this_thread::sleep_for(kLockRetryInterval);
  }
  SetStatus(status, Status::Ok());
  return std::make_unique<PosixFolderLock>(std::move(folder));
}

// unlink(2): never follows the entry, removes a file whatever its mode,
// refuses a directory (EISDIR).
Status RemoveHostEntry(const std::string& hostPath) {
  if (::unlink(hostPath.c_str()) != 0) return ErrnoStatus();
  return Status::Ok();
}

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

}  // namespace

PosixFiles::PosixFiles(PosixNames& names, std::function<void()> beforeWaiting)
    : names_(names), beforeWaiting_(std::move(beforeWaiting)) {}

std::unique_ptr<DirSearch> PosixFiles::FindFirst(std::string_view pattern, Status* status) {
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

std::unique_ptr<File> PosixFiles::OpenHost(std::string_view name, const OpenMode& mode,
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

std::unique_ptr<File> PosixFiles::OpenExisting(std::string_view name, Access access, Share,
                                                    Status* status) {
  return OpenHost(name, {OpenFlags(access), access != Access::kRead, false}, status);
}

std::unique_ptr<File> PosixFiles::Create(std::string_view name, Status* status) {
  return OpenHost(name, {O_WRONLY | O_CREAT, true, true}, status);
}

std::unique_ptr<File> PosixFiles::CreateNew(std::string_view name, Status* status) {
  return OpenHost(name, {O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, true, false}, status);
}

std::unique_ptr<File> PosixFiles::OpenAppend(std::string_view name, Status* status) {
  // O_NOFOLLOW: a link of that name fails with ELOOP, so whoever can write
  // the directory cannot point the appended lines at a file elsewhere.
  return OpenHost(name, {O_WRONLY | O_APPEND | O_NOFOLLOW, true, false}, status);
}

Status PosixFiles::EnsureFile(std::string_view name, std::string_view contents) {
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

std::unique_ptr<FolderLock> PosixFiles::LockFolder(std::string_view name, int timeoutMs,
                                                   Status* status) {
  std::string host;
  if (Status s = names_.ToHostPath(name, &host); !s.ok()) {
    SetStatus(status, s);
    return nullptr;
  }
  if (beforeWaiting_) beforeWaiting_();
  return LockHostFolder(host, timeoutMs, status);
}

Status PosixFiles::RemoveEntry(std::string_view name) {
  std::string host;
  if (Status s = names_.ToHostPath(name, &host); !s.ok()) return s;
  return RemoveHostEntry(host);
}

}  // namespace zorv::platform
