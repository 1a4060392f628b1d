// An open host file behind the File interface.
#pragma once

#include <cstdint>
#include <optional>

#include <sys/stat.h>

#include "common/recycled_allocation.h"
#include "platform/platform.h"
#include "platform/posix/posix_status.h"

namespace zorv::platform {

// Its memory is recycled: a walk opens and drops one for every file.
class PosixFile : public File, public common::RecycledAllocation<PosixFile> {
 public:
  // `sizeAtOpen`, for a file opened only for reading, is the size its status
  // gave when it was opened: Size answers with it, without asking again.
  explicit PosixFile(UniqueFd fd, std::optional<std::int64_t> sizeAtOpen = std::nullopt)
      : fd_(std::move(fd)), sizeAtOpen_(sizeAtOpen) {}

  Status Read(void* buffer, std::size_t length, std::size_t* got) override;
  // pread(2): one call, the position unchanged.
  Status ReadAt(std::int64_t offset, void* buffer, std::size_t length, std::size_t* got) override;
  Status Write(const void* buffer, std::size_t length, std::size_t* written) override;
  Status Seek(std::int64_t offset) override;
  Status Size(std::int64_t* size) override;
  Status Close() override;
  [[nodiscard]] std::optional<ScannedObject> Scanned() const override { return scanned_; }

  // Marks the file as a walked file's open: what it reads, and where.
  void SetScanned(ScannedObject scanned) { scanned_ = std::move(scanned); }

 private:
  UniqueFd fd_;
  std::optional<std::int64_t> sizeAtOpen_;
  std::optional<ScannedObject> scanned_;
};

// The identity of the object `st` describes.
inline FileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Opens `path` (relative to the directory `dirFd`, or AT_FDCWD) with
// `flags` and close-on-exec, and reads its status. A file it creates gets
// mode 0666 less the umask.
Status OpenAndStat(int dirFd, const char* path, int flags, UniqueFd* fd, struct stat* st);

// Writes all of `length` bytes to `fd`, finishing partial writes and
// retrying interrupted ones. `*written` receives what reached the file.
Status WriteAll(int fd, const void* buffer, std::size_t length, std::size_t* written);

}  // namespace zorv::platform
