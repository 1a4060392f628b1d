// The host's files, directory search, attributes, deletion and drives, in
// the scanner's names. Shared by the POSIX backend and the test backend, so
// tests run over the real file code.
//
// Host behaviour that emulates the reference platform:
// - The read-only attribute is the owner's write permission, and it binds
//   root too: write access to an existing file whose owner may not write
//   fails with EACCES, as does Create over it.
// - Sharing modes are accepted without effect.
// - Only regular files are opened; a directory fails with EISDIR, anything
//   else (FIFO, socket, device) with EINVAL, so no open can block.
// - "C:" is the only drive.
//
// OpenEntry may be called from several threads at once, also while the
// main thread lists and deletes (platform.h): each entry holds what reaches
// it, and the names' cache is kept under the lock of PosixNames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_names.h"
#include "platform/posix/posix_tree_entry.h"

namespace zorv::platform {

class PosixFileSystem {
 public:
  explicit PosixFileSystem(std::string driveCRoot);

  // The arguments as typed (without the program path), consulted for the
  // spelling of names that come in another case.
  void SetTypedArguments(std::vector<std::string> typed) { names_.SetTypedArguments(std::move(typed)); }

  std::uint32_t LogicalDrives() const;
  // The category of C: from the file system of its folder; 3 for any other.
  DriveCategory DriveCategoryOf(char letter) const;

  std::unique_ptr<DirSearch> FindFirst(std::string_view pattern, Status* status);
  // A walk's listing (Platform::ListEntries).
  std::unique_ptr<EntrySearch> ListEntries(WalkedEntry& directory, std::string_view pattern,
                                           TreeListing listing, Status* status);

  std::unique_ptr<File> OpenExisting(std::string_view name, Access access, Status* status);
  std::unique_ptr<File> Create(std::string_view name, Status* status);
  std::unique_ptr<File> CreateNew(std::string_view name, Status* status);
  std::unique_ptr<File> OpenAppend(std::string_view name, Status* status);
  // Platform::EnsureFile: the temporary file ".NAME.PID.TIME.tmp" beside
  // the name, made with O_EXCL and linked into place with link(2) (or,
  // where the file system has no hard links, renameat2 with
  // RENAME_NOREPLACE), which never replaces an entry, a link included.
  Status EnsureFile(std::string_view name, std::string_view contents);

  // Opens a walked file for reading as Platform::OpenEntry describes.
  std::unique_ptr<File> OpenEntry(WalkedEntry& file, Status* status);
  // Removes the scanned object from the directory the walk held
  // (Platform::RemoveScannedFile), clearing read-only on it first and
  // putting the mode back afterwards, so that other hard links of the file
  // keep theirs. The name is not needed: the directory and the entry's
  // name in it come with the object.
  Status RemoveScannedFile(const ScannedObject* scanned);

  // The host path of a name (case resolved), for services that work on
  // paths directly.
  Status HostPath(std::string_view name, std::string* hostPath) { return names_.ToHostPath(name, hostPath); }
  // A typed target as the host spells it (Platform::HostSpelling).
  std::string HostSpelling(std::string_view typed) { return names_.HostSpelling(typed); }

 private:
  struct OpenMode {
    int flags;      // open(2) flags
    bool writing;   // refused for a read-only file
    bool truncate;  // emptied once the checks have passed
  };
  std::unique_ptr<File> OpenHost(std::string_view name, const OpenMode& mode, Status* status);
  PosixNames names_;
};

}  // namespace zorv::platform
