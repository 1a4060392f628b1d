// The tree of the host's files as a walk goes through it: the system's
// drives, the Win32 separators, a typed target upper-cased (case is the
// file system's business), and the walked entries through the Win32 file
// functions.
//
// The safe forms for the entries of a walk (a listing's entries below the
// folder the user named, and the targets the user named):
// - A listing by wildcard delivers no reparse point (junction, symbolic
//   link; wine shows a host's symbolic link as one), so a walk never enters
//   a linked directory nor scans a linked file. An entry named without
//   wildcards is delivered as it is: the user named it.
// - A listed directory is opened as the entry itself when it is first
//   listed, and listed only while that handle shows a directory that is no
//   reparse point and whose real path (the system's, every link and
//   junction resolved) is the real path of the directory that listed it
//   followed by its leaf. A directory swapped for a junction or link since
//   it was listed leads elsewhere and fails (ERROR_CANT_RESOLVE_FILENAME)
//   instead of leading out of the tree. The folder the user named is
//   listed as named; its real path is taken the same way.
// - A listed file is opened as the entry itself (FILE_FLAG_OPEN_REPARSE_
//   POINT) and used only while that handle shows a disk file that is no
//   directory and no reparse point, and while the handle's real path is
//   the real path of its directory followed by exactly its leaf. A
//   directory on the way swapped for a junction or link after that
//   directory's listing makes the open lead elsewhere, and the real path
//   then differs: refused (ERROR_CANT_RESOLVE_FILENAME). So the check of
//   an open costs the same at any depth. A file the user named is followed
//   for reading, as named.
// - A read handle shares reading, writing and deletion and has no right to
//   delete. A scanned file is deleted through a handle that ReOpenFile
//   opens from the handle the scan read, so what is deleted is the object
//   read, whatever happens to its name or its directories afterwards
//   (wine opens the name again: the identity check below refuses any
//   other object); its attributes are changed through that handle too
//   (FileBasicInfo, FileDispositionInfo). A read-only file with other hard links gets its
//   attributes back once this name is deleted.
// - A scanned file is deleted only while its entry, opened as itself and
//   checked as above, and the handle opened for the deletion both show the
//   volume serial number and file ID of the handle the scan read, and
//   never through a link, also not a target the user named: that one is
//   checked against the real path of the folder that holds it.
// - Only disk files are opened: a device name (CON, NUL) fails with
//   ERROR_INVALID_PARAMETER.
//
// What an entry keeps for this (its EntryPlace, one for every directory
// listed): the real path of the directory that listed it, taken at that
// directory's first listing. It is never changed afterwards, so the
// threads that open a walk's files read it without a lock.
//
// An entry neither listed nor named by the user names nothing
// (ERROR_PATH_NOT_FOUND, ERROR_FILE_NOT_FOUND), and a listed file is no
// directory to list (ERROR_DIRECTORY).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/tree.h"

namespace zorv::platform {

class Win32Tree final : public Tree {
 public:
  // `driveCRoot` empty: every entry's name is given to the system as it
  // stands. Else that folder stands for drive C: and takes the place of a
  // leading "C:" of every entry's name (SystemName); the entries a listing
  // delivers keep the names of the walk all the same.
  explicit Win32Tree(std::string driveCRoot = {});

  std::uint32_t LogicalDrives() override;
  // The category of a drive from its file-system name, else its drive kind.
  DriveCategory DriveCategoryOf(char letter) override;
  std::string_view Separators() const override { return "\\:/"; }
  char DirectorySeparator() const override { return '\\'; }
  std::string HostSpelling(std::string_view typed) override;
  std::unique_ptr<EntrySearch> ListEntries(WalkedEntry& directory, std::string_view pattern,
                                           TreeListing listing, Status* status) override;
  // A listing here gives every file's size, so an open records no look.
  std::unique_ptr<File> OpenEntry(WalkedEntry& file, Status* status) override;
  // The entry is opened as itself and its identity checked, then the
  // handle the scan read is opened again to delete it.
  Status RemoveScannedFile(const WalkedEntry& file, const ScannedObject* scanned) override;

 private:
  const std::string driveCRoot_;
};

}  // namespace zorv::platform
