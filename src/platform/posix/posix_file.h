// An open host file behind the File interface.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <sys/stat.h>

#include "platform/platform.h"
#include "platform/posix/posix_status.h"

namespace zorv::platform {

struct TreeDirectory;

// Where a walk found a file that OpenEntry opened: the directory the walk
// held, the entry's name in it, and the object it was then.
struct WalkedOrigin {
  std::shared_ptr<const TreeDirectory> directory;
  std::string leaf;
  FileIdentity identity;
};

class PosixFile : public File {
 public:
  // `sizeAtOpen`, for a file opened only for reading, is the size its status
  // gave when it was opened: Size answers with it, without asking again.
  explicit PosixFile(UniqueFd fd, std::optional<std::int64_t> sizeAtOpen = std::nullopt)
      : fd_(std::move(fd)), sizeAtOpen_(sizeAtOpen) {}

  Status Read(void* buffer, std::size_t length, std::size_t* got) override;
  // pread(2): one call, the position unchanged.
  Status ReadAt(std::int64_t offset, void* buffer, std::size_t length, std::size_t* got) override;
  Status Write(const void* buffer, std::size_t length, std::size_t* written) override;
  // Under flock(LOCK_EX) of the open file, which the appenders of every
  // run take: the file's size before the write is where the write began
  // (O_APPEND), so a torn write is cut back to it while the size shows
  // that nothing came after it.
  Status AppendWhole(const void* buffer, std::size_t length) override;
  Status Seek(std::int64_t offset) override;
  Status Size(std::int64_t* size) override;
  Status Close() override;
  // The identity, and a ScannedEntry of the origin with a descriptor of
  // its own of the file.
  [[nodiscard]] std::optional<ScannedObject> Scanned() const override;

  // Marks the file as the open of a walked file that `origin` tells.
  void SetOrigin(WalkedOrigin origin) { origin_ = std::move(origin); }

 private:
  UniqueFd fd_;
  std::optional<std::int64_t> sizeAtOpen_;
  std::optional<WalkedOrigin> origin_;
};

// What a scan of a walked file keeps for its deletion: where it was found,
// and a descriptor of the object read, through which its mode is changed
// and which keeps its inode from going to another file.
struct ScannedEntry final : HeldObject {
  ScannedEntry(WalkedOrigin found, UniqueFd held) : origin(std::move(found)), object(std::move(held)) {}
  WalkedOrigin origin;
  UniqueFd object;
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
