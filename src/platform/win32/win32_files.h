// The host's files by name through the Win32 file functions, in the
// scanner's names, which are the system's own ("\\", "/" and ":" separate;
// case is the file system's business; sharing modes are real): directory
// search, opening, creating and appending, a file made whole, a folder's
// lock and the removal of the program's own entries.
//
// Only disk files are opened: a device name (CON, NUL) fails with
// ERROR_INVALID_PARAMETER.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace zorv::platform {

class Win32Files final : public Files {
 public:
  // `driveCRoot` empty: every name is given to the system as it stands.
  // Else that folder stands for drive C: and takes the place of a leading
  // "C:" of every name (SystemName).
  explicit Win32Files(std::string driveCRoot = {});

  std::unique_ptr<DirSearch> FindFirst(std::string_view pattern, Status* status) override;
  std::unique_ptr<File> OpenExisting(std::string_view name, Access access, Share share,
                                     Status* status) override;
  // Opens or makes the file and empties it (an existing one only once it
  // has been opened for writing, so a refused open leaves it as it was).
  std::unique_ptr<File> Create(std::string_view name, Status* status) override;
  // Others may remove the new file while it is open, as on POSIX: the
  // console control handler removes the loader's temporary file while the
  // loader still holds it (the name goes when the process ends).
  std::unique_ptr<File> CreateNew(std::string_view name, Status* status) override;
  // Appends at the end of the file, sharing it with other readers and
  // appenders; a reparse point of that name is refused
  // (ERROR_CANT_RESOLVE_FILENAME).
  std::unique_ptr<File> OpenAppend(std::string_view name, Status* status) override;
  // The temporary file "NAME.PID.TICKS.tmp" beside the name, moved into
  // place by MoveFileExA without MOVEFILE_REPLACE_EXISTING. Under wine a
  // host's link that leads nowhere is no entry to the system, and the move
  // takes its place.
  Status EnsureFile(std::string_view name, std::string_view contents) override;
  // A named mutex per folder (its volume serial number and file index):
  // it adds no entry, and the system lets it go when its holder ends. A
  // lock still held when the time-out passes gives WAIT_TIMEOUT.
  std::unique_ptr<FolderLock> LockFolder(std::string_view name, int timeoutMs,
                                         Status* status) override;
  // Deletes the entry itself (a link, never what it leads to), read-only
  // or not; a directory is refused (ERROR_ACCESS_DENIED). It is opened as
  // itself (FILE_FLAG_OPEN_REPARSE_POINT): a handle that shows a reparse
  // point (a symbolic link or junction on Windows) is the link, deleted
  // through that handle. A handle that shows none and whose real path is
  // not the name's is a link the system followed: wine 8 shows a host's
  // link to a file as a plain file, and DeleteFileA,
  // FILE_FLAG_DELETE_ON_CLOSE, the disposition and a rename of the name
  // all reach its target; a host link that leads nowhere no open finds,
  // but a new file of its name is refused. A rename onto the name
  // replaces the entry itself, so a new empty file of this program is
  // moved there with MOVEFILE_REPLACE_EXISTING and then deleted. A link to
  // a folder shows as a folder and is refused like one.
  Status RemoveEntry(std::string_view name) override;

 private:
  const std::string driveCRoot_;
};

}  // namespace zorv::platform
