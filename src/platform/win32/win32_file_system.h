// The host's files, directory search, attributes, deletion, drives and
// folder locks through the Win32 file functions, in the scanner's names,
// which are the system's own ("\\", "/" and ":" separate; case is the file
// system's business; sharing modes are real).
//
// The safe forms for the entries of a walk (a listing's entries below the
// folder the user named, and the targets the user named):
// - A listing by wildcard delivers no reparse point (junction, symbolic
//   link; wine shows a host's symbolic link as one), so a walk never enters
//   a linked directory nor scans a linked file. An entry named without
//   wildcards is delivered as it is: the user named it.
// - Every directory below the folder the user named is checked not to be a
//   reparse point before it is listed or a file in it is used, so a
//   directory swapped for a junction since it was listed fails
//   (ERROR_CANT_RESOLVE_FILENAME) instead of leading out of the tree.
// - A listed file is opened as the entry itself (FILE_FLAG_OPEN_REPARSE_
//   POINT) and used only while that handle shows a disk file that is no
//   directory and no reparse point, and while the handle's real path (the
//   system's, every link and junction resolved) is the real path of the
//   folder the user named followed by exactly the walked components. A
//   directory swapped for a junction or link after the check above and
//   before the open makes the open lead elsewhere, and the real path then
//   differs: refused (ERROR_CANT_RESOLVE_FILENAME). A file the user named
//   is followed for reading, as named.
// - Attributes are changed and the file deleted through the handle that
//   was checked (FileBasicInfo, FileDispositionInfo), so what is changed or
//   deleted is exactly the entry that was checked, whatever happens to its
//   name or its directories afterwards. A read-only file with other hard
//   links gets its attributes back once this name is deleted.
// - A scanned file is deleted only while the handle opened for the
//   deletion shows the volume serial number and file ID of the handle the
//   scan read, and never through a link, also not a target the user named:
//   that one is checked against the real path of the folder that holds it.
// - Only disk files are opened: a device name (CON, NUL) fails with
//   ERROR_INVALID_PARAMETER.
//
// What an entry keeps for this (its EntryPlace, one for every entry listed
// below one folder the user named): where the walked part of its name
// begins, and the real path of the folder the user named, taken when that
// folder is first listed. It is never changed afterwards, so the threads
// that open a walk's files read it without a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zorv::platform {

class Win32FileSystem {
 public:
  std::uint32_t LogicalDrives() const;
  // The category of a drive from its file-system name, else its drive kind.
  DriveCategory DriveCategoryOf(char letter) const;

  std::unique_ptr<DirSearch> FindFirst(std::string_view pattern, Status* status);

  // The entries of a walk: Platform::ListEntries, OpenEntry and
  // RemoveScannedFile. `name` is what the system is given for the entry:
  // the entry's own name on the Win32 platform, or that name with a folder
  // in place of its drive where a test stands the folder for the drive.
  // The entry gives the rest: whether the user named it, and its place.
  // The entries a listing delivers are named after `directory`'s name.
  // An entry neither listed nor named by the user names nothing
  // (ERROR_PATH_NOT_FOUND, ERROR_FILE_NOT_FOUND), and a listed file is no
  // directory to list (ERROR_DIRECTORY).
  std::unique_ptr<EntrySearch> ListEntries(std::string_view name, WalkedEntry& directory,
                                           std::string_view pattern, TreeListing listing,
                                           Status* status);
  std::unique_ptr<File> OpenEntry(std::string_view name, const WalkedEntry& file, Status* status);
  // The entry is opened as itself and its identity checked on the handle
  // that then deletes it.
  Status RemoveScannedFile(std::string_view name, const WalkedEntry& file,
                           const ScannedObject* scanned);

  std::unique_ptr<File> OpenExisting(std::string_view name, Access access, Share share,
                                     Status* status);
  // Opens or makes the file and empties it (an existing one only once it
  // has been opened for writing, so a refused open leaves it as it was).
  std::unique_ptr<File> Create(std::string_view name, Status* status);
  // Others may remove the new file while it is open, as on POSIX: the
  // console control handler removes the loader's temporary file while the
  // loader still holds it (the name goes when the process ends).
  std::unique_ptr<File> CreateNew(std::string_view name, Status* status);
  // Appends at the end of the file, sharing it with other readers and
  // appenders; a reparse point of that name is refused
  // (ERROR_CANT_RESOLVE_FILENAME).
  std::unique_ptr<File> OpenAppend(std::string_view name, Status* status);
  // Platform::EnsureFile: the temporary file "NAME.PID.TICKS.tmp" beside
  // the name, moved into place by MoveFileExA without
  // MOVEFILE_REPLACE_EXISTING. Under wine a host's link that leads nowhere
  // is no entry to the system, and the move takes its place.
  Status EnsureFile(std::string_view name, std::string_view contents);

  // A named mutex per folder (its volume serial number and file index):
  // it adds no entry, and the system lets it go when its holder ends. A
  // lock still held when the time-out passes gives WAIT_TIMEOUT.
  std::unique_ptr<FolderLock> LockFolder(std::string_view name, int timeoutMs, Status* status);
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
  Status RemoveEntry(std::string_view name);
};

}  // namespace zorv::platform
