// The host's files by name, in the scanner's names (PosixNames): directory
// search, opening, creating and appending, a file made whole, a folder's
// lock and the removal of the program's own entries.
//
// Host behaviour that emulates the reference platform:
// - The read-only attribute is the owner's write permission, and it binds
//   root too: write access to an existing file whose owner may not write
//   fails with EACCES, as does Create over it.
// - Sharing modes are accepted without effect.
// - Only regular files are opened; a directory fails with EISDIR, anything
//   else (FIFO, socket, device) with EINVAL, so no open can block.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/files.h"
#include "platform/posix/posix_names.h"

namespace zorv::platform {

class PosixFiles final : public Files {
 public:
  // `beforeWaiting` runs before a call that can wait (a folder's lock held
  // elsewhere): the console writes what it holds there.
  PosixFiles(PosixNames& names, std::function<void()> beforeWaiting);

  std::unique_ptr<DirSearch> FindFirst(std::string_view pattern, Status* status) override;
  // Sharing modes have no host counterpart and are accepted without effect.
  std::unique_ptr<File> OpenExisting(std::string_view name, Access access, Share share,
                                     Status* status) override;
  std::unique_ptr<File> Create(std::string_view name, Status* status) override;
  std::unique_ptr<File> CreateNew(std::string_view name, Status* status) override;
  std::unique_ptr<File> OpenAppend(std::string_view name, Status* status) override;
  // The temporary file ".NAME.PID.TIME.tmp" beside the name, made with
  // O_EXCL and linked into place with link(2) (or, where the file system has
  // no hard links, renameat2 with RENAME_NOREPLACE), which never replaces an
  // entry, a link included.
  Status EnsureFile(std::string_view name, std::string_view contents) override;
  std::unique_ptr<FolderLock> LockFolder(std::string_view name, int timeoutMs,
                                         Status* status) override;
  Status RemoveEntry(std::string_view name) override;

 private:
  struct OpenMode {
    int flags;      // open(2) flags
    bool writing;   // refused for a read-only file
    bool truncate;  // emptied once the checks have passed
  };
  std::unique_ptr<File> OpenHost(std::string_view name, const OpenMode& mode, Status* status);

  PosixNames& names_;
  std::function<void()> beforeWaiting_;
};

}  // namespace zorv::platform
