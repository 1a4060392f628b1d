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
  // The entry is opened as itself and its identity checked on the handle
  // that then deletes it.
  Status RemoveScannedFile(const WalkedEntry& file, const ScannedObject* scanned) override;

 private:
  const std::string driveCRoot_;
};

}  // namespace zorv::platform
