// The tree a walk goes through: the drives, the separators of names, a
// target as the host spells it, and the walked entries, listed, opened for
// reading and deleted once scanned.
//
// Threads: several threads at once may call OpenEntry and Separators, and
// the methods of the files OpenEntry returned (Read, ReadAt, Size, Close and
// their destruction), each file and each entry used by one thread at a
// time. Those calls may come while a walk goes on (ListEntries and the Next
// of its searches, Files::FindFirst, LogicalDrives, DirectorySeparator,
// Process::PrepareWorkerThread), made from one thread at a time, which need
// not be the main one, and while the main thread deletes other files
// (RemoveScannedFile).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/walked_entry.h"

namespace zorv::platform {

// The categories of drives, in the order of the scanner's drive type names.
enum class DriveCategory {
  kFloppy,
  kFat,
  kHpfs,
  kInvalid,
  kNovell,
  kCdRom,
  kNetwork,
  kNtfs,
  kUnknown,
  kTvfs,
  kLinuxExt2,
};
inline constexpr int kDriveCategoryCount = 11;

// Whether drive `letter` (upper case) is in the drive set `drives`, bit n
// standing for letter 'A' + n.
constexpr bool InDriveSet(std::uint32_t drives, char letter) {
  return letter >= 'A' && letter <= 'Z' && (drives & (1u << (letter - 'A'))) != 0;
}

// The most files a walk hands on ahead of the one its front end handles
// next. Each may hold a descriptor of its directory and, while it is
// scanned, one of its own: the bound stays well below the usual limit of
// 1024 open files.
inline constexpr std::size_t kMaxFilesAhead = 512;

// The entries a walk's listing delivers (Tree::ListEntries): its first
// pass wants the files of a directory, its second the subdirectories.
enum class TreeListing {
  kFiles,        // every entry that is no directory
  kDirectories,  // only directories, "." and ".." left out; the read-only
                 // attribute is not reported for them
};

// The entries of a directory a walk lists (Tree::ListEntries), in the
// order DirSearch gives them.
class EntrySearch {
 public:
  virtual ~EntrySearch() = default;
  // Makes `*entry` (its rooms reused) the next entry; false when there is
  // none.
  virtual bool Next(WalkedEntry* entry) = 0;
};

class Tree {
 public:
  virtual ~Tree() = default;

  // Bit n set when drive letter 'A' + n exists.
  virtual std::uint32_t LogicalDrives() = 0;
  // The category of drive `letter` (upper case); kInvalid for a letter that
  // does not exist. Each backend knows how its host names file systems and
  // drive kinds, so the mapping lives here.
  virtual DriveCategory DriveCategoryOf(char letter) = 0;
  // The characters that end a directory part of a name ("\\:/" on Win32,
  // "/\\:" on POSIX).
  virtual std::string_view Separators() const = 0;
  // The separator the walk appends to a directory ("\\" or "/").
  virtual char DirectorySeparator() const = 0;
  // The target `typed` on the command line as the host spells it, to start
  // a walk from: on POSIX each component resolved by the case rules of the
  // names, a "C:" prefix replaced by the folder that stands for the drive, so
  // that every name the walk shows exists as shown (a component that matches
  // nothing keeps its typed spelling); a Win32 backend upper-cases it.
  virtual std::string HostSpelling(std::string_view typed) = 0;
  // The entries of the kind `listing` names in the walked directory
  // `directory` that match `pattern` (a last component as FindFirst takes
  // it), in the order FindFirst gives them. The directory is the one the
  // walk found: a directory entry of a listing is reached from the
  // directory that listing held, never through a link, so one swapped for
  // a link since it was listed fails (ENOTDIR or ELOOP) instead of listing
  // what the link leads to; a user-named one is reached as named. A walk
  // lists a directory twice, its files and then its subdirectories, so a
  // backend may keep what the first listing opened in the entry. Returns
  // nullptr when the directory cannot be listed, with the system's error
  // number in `*status` (0 when it was listed).
  virtual std::unique_ptr<EntrySearch> ListEntries(WalkedEntry& directory, std::string_view pattern,
                                                   TreeListing listing, Status* status) = 0;
  // Opens for reading the file a walk found: a listing's entry from the
  // directory that listing held, taken as spelled and never through a link;
  // a user-named one as named, links followed. Only a regular file is ever
  // opened: anything else, also an entry swapped for a FIFO, device, link or
  // directory since it was listed, fails without being opened (ELOOP for a
  // link, EISDIR for a directory, EINVAL for any other kind, ENOENT when the
  // entry is gone): nothing is opened for reading before its type has been
  // checked on the very object opened. For an entry its listing delivered
  // without a look, the open's look is recorded in it (WalkedEntry::size
  // and gone). A Win32 backend opens the name as it stands.
  virtual std::unique_ptr<File> OpenEntry(WalkedEntry& file, Status* status) = 0;
  // Deletes the walked file `file` that a scan read, even when it is
  // read-only, but only while its entry still names the object the scan
  // read (`scanned`, from File::Scanned of the scan's open): the entry is
  // found again in the directory the walk held, never by a path resolved
  // again from the root, and checked before anything is changed. Then the
  // read-only, hidden and system attributes of that object are cleared
  // through a handle of it, never by name (a failure there is ignored: the
  // delete then says why it failed), and the entry is removed, returning
  // the delete's status. An entry that names another object now, and a
  // scan that read no object (nullptr), fail as the deletion of a vanished
  // file fails (ENOENT on POSIX, ERROR_FILE_NOT_FOUND on Win32); a link
  // (also a target the user named, which the scan read through it) is
  // refused with ELOOP, a directory with EISDIR, anything else but a
  // regular file with EINVAL; either way nothing is changed. A backend
  // where a file's mode belongs to every hard link of it (POSIX) leaves the
  // mode the other links share as it was.
  virtual Status RemoveScannedFile(const WalkedEntry& file, const ScannedObject* scanned) = 0;
};

// A Tree that forwards every call to another, for a double that changes
// only some.
class TreeWrapper : public Tree {
 public:
  explicit TreeWrapper(Tree& target) : target_(target) {}
  std::uint32_t LogicalDrives() override { return target_.LogicalDrives(); }
  DriveCategory DriveCategoryOf(char letter) override { return target_.DriveCategoryOf(letter); }
  std::string_view Separators() const override { return target_.Separators(); }
  char DirectorySeparator() const override { return target_.DirectorySeparator(); }
  std::string HostSpelling(std::string_view typed) override { return target_.HostSpelling(typed); }
  std::unique_ptr<EntrySearch> ListEntries(WalkedEntry& directory, std::string_view pattern,
                                           TreeListing listing, Status* status) override {
    return target_.ListEntries(directory, pattern, listing, status);
  }
  std::unique_ptr<File> OpenEntry(WalkedEntry& file, Status* status) override {
    return target_.OpenEntry(file, status);
  }
  Status RemoveScannedFile(const WalkedEntry& file, const ScannedObject* scanned) override {
    return target_.RemoveScannedFile(file, scanned);
  }

 private:
  Tree& target_;
};

}  // namespace zorv::platform
