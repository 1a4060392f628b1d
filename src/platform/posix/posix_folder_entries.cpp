/*
 * Takes an exclusive flock on a folder by polling and hands the open descriptor to the returned
 * lock object, whose destruction lets the next run in; removing an entry neither takes nor checks
 * that lock.
 */
#include "platform/posix/posix_folder_entries.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/posix/posix_status.h"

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

}  // namespace

std::unique_ptr<FolderLock> LockHostFolder(const std::string& hostPath, int timeoutMs,
                                           Status* status) {
  UniqueFd folder(RetryOnInterrupt(
      [&] { return ::open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY); }));
  if (!folder.valid()) {
    SetStatus(status, ErrnoStatus());
    return nullptr;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Tried before the deadline is checked, so a timeout of 0 still gets one attempt. With 12 ms,
  // tries fall at about 0, 5, 10 and 15 ms, the last past the deadline.
  while (RetryOnInterrupt([&] { return ::flock(folder.get(), LOCK_EX | LOCK_NB); }) != 0) {
    // Only a lock held elsewhere is worth waiting for; other errors end the wait at once.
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

Status RemoveHostEntry(const std::string& hostPath) {
  // An entry already gone is reported as ENOENT, not as success.
  if (::unlink(hostPath.c_str()) != 0) return ErrnoStatus();
  return Status::Ok();
}

}  // namespace zorv::platform
