/*
 * Does the reading, writing and sizing of open host files on raw descriptors, turning failed
 * system calls into Status values. Opening pairs a descriptor with the status read from that same
 * descriptor, so the two describe one object. Plain writes and whole appends share one loop that
 * finishes partial writes. Close gives the descriptor up, so the other calls have to come before
 * it.
 */
#include "platform/posix/posix_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/io_error_codes.h"

namespace zorv::platform {

Status OpenAndStat(int dirFd, const char* path, int flags, UniqueFd* fd, struct stat* st) {
  constexpr mode_t kNewFileMode = 0666;
  fd->Reset(RetryOnInterrupt([&] { return ::openat(dirFd, path, flags | O_CLOEXEC, kNewFileMode); }));
  if (!fd->valid()) return ErrnoStatus();
  if (::fstat(fd->get(), st) != 0) {
    // Taken before Reset, since closing the descriptor may overwrite errno.
    const Status failed = ErrnoStatus();
    fd->Reset();
    return failed;
  }
  return Status::Ok();
}

Status WriteAll(int fd, const void* buffer, std::size_t length, std::size_t* written) {
  const char* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  Status status;
  // If 4 of 10 bytes are taken, the next call writes 6 from offset 4. A zero length makes no call
  // and succeeds.
  while (done < length) {
    const ssize_t n = RetryOnInterrupt([&] { return ::write(fd, bytes + done, length - done); });
    if (n < 0) {
      status = ErrnoStatus();
      break;
    }
    if (n == 0) break;  // no progress and no error number: the caller's short write
    done += static_cast<std::size_t>(n);
  }
  if (written != nullptr) *written = done;
  return status;
}

// One read, which may give fewer bytes than asked; success with `*got` at 0 for a nonzero length
// is end of file.
Status PosixFile::Read(void* buffer, std::size_t length, std::size_t* got) {
  const ssize_t n = RetryOnInterrupt([&] { return ::read(fd_.get(), buffer, length); });
  if (n < 0) {
    *got = 0;
    return ErrnoStatus();
  }
  *got = static_cast<std::size_t>(n);
  return Status::Ok();
}

Status PosixFile::ReadAt(std::int64_t offset, void* buffer, std::size_t length, std::size_t* got) {
  const ssize_t n =
      RetryOnInterrupt([&] { return ::pread(fd_.get(), buffer, length, static_cast<off_t>(offset)); });
  if (n < 0) {
    *got = 0;
    return ErrnoStatus();
  }
  *got = static_cast<std::size_t>(n);
  return Status::Ok();
}

Status PosixFile::Write(const void* buffer, std::size_t length, std::size_t* written) {
  return WriteAll(fd_.get(), buffer, length, written);
}

Status PosixFile::AppendWhole(const void* buffer, std::size_t length) {
  const int fd = fd_.get();
  const bool locked = RetryOnInterrupt([&] { return ::flock(fd, LOCK_EX); }) == 0;
  struct stat before {};
  // Without the lock or the size the append still goes ahead, but a torn write is then not cut
  // back.
  const bool sized = locked && ::fstat(fd, &before) == 0;
  std::size_t written = 0;
  Status status = WriteAll(fd, buffer, length, &written);
  // Turns a silent short write into an error, so that the cut-back below covers it too.
  if (status.ok() && written != length) status = Status::Error(common::kShortWrite);
  struct stat after {};
  // From size 100, a write torn after 30 bytes is cut back only if the size is now 130; at 150
  // another writer's bytes would be lost.
  if (!status.ok() && written > 0 && sized && ::fstat(fd, &after) == 0 &&
      after.st_size == before.st_size + static_cast<off_t>(written)) {
    static_cast<void>(RetryOnInterrupt([&] { return ::ftruncate(fd, before.st_size); }));
  }
  if (locked) static_cast<void>(::flock(fd, LOCK_UN));
  return status;
}

Status PosixFile::Seek(std::int64_t offset) {
  if (::lseek(fd_.get(), static_cast<off_t>(offset), SEEK_SET) < 0) return ErrnoStatus();
  return Status::Ok();
}

Status PosixFile::Size(std::int64_t* size) {
  // A size kept from the open stays the answer even if the file grows later.
  if (sizeAtOpen_) {
    *size = *sizeAtOpen_;
    return Status::Ok();
  }
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) return ErrnoStatus();
  *size = static_cast<std::int64_t>(st.st_size);
  return Status::Ok();
}

std::optional<ScannedObject> PosixFile::Scanned() const {
  if (!origin_) return std::nullopt;
  // A duplicate outlives this file's Close, but shares its read position.
  UniqueFd object(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
  if (!object.valid()) return std::nullopt;
  return ScannedObject{origin_->identity, std::make_shared<ScannedEntry>(*origin_, std::move(object))};
}

Status PosixFile::Close() {
  // Linux releases the descriptor even when close fails, so it is never
  // retried; its error (a deferred write error, for instance) is reported.
  const int fd = fd_.Release();
  if (fd < 0) return Status::Error(EBADF);
  if (::close(fd) != 0 && errno != EINTR) return ErrnoStatus();
  return Status::Ok();
}

}  // namespace zorv::platform
