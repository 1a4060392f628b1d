// Directory search on the host: the entries of one folder that match a
// wildcard pattern, or the one entry a name without wildcards gives.
//
// Only regular files and directories are delivered. FIFOs, sockets and
// devices are left out, since opening them could block or never end, and so
// are symbolic links met in a listing (no loops, no leaving the tree, no
// deleting through a link). A name given directly is followed, as the user
// named it. Folders of pseudo file systems deliver no entries.
//
// Directories are read with getdents64, whose records carry each entry's
// type, so a walk's listing looks at no entry whose type already says what
// it needs.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/posix/posix_status.h"
#include "platform/posix/posix_tree_entry.h"

namespace zorv::platform {

// The attributes the scanner sees for a host entry: directory, hidden for a
// leading ".", read-only when the owner may not write, archive for files.
std::uint32_t AttributesOf(std::string_view name, unsigned mode);

// The entries of `hostDir` that match `pattern`, sorted by EntryNameLess.
std::unique_ptr<DirSearch> ListMatching(const std::string& hostDir, std::string_view pattern,
                                        Status* status);
// A directory of a walk's path to list, and where its files go.
struct WalkListing {
  std::shared_ptr<TreeDirectory> directory;
  std::string_view directoryName;  // the pattern's directory part, which the walk joins names to
  std::size_t trustedPrefix = 0;
  std::shared_ptr<DeliveredFiles> delivered;  // where a files listing hands its files on
};

// The entries of a directory of a walk's path that match `pattern` and are
// of the kind `listing` names, sorted by EntryNameLess. The types come from
// the listing itself. Subdirectories are not examined; each file is held
// (HoldRegularFile) as it is delivered, which gives its size, and handed on
// to `delivered` for the walk's open of it, which may come after the search
// is gone; an entry that is no longer a regular file by then is left out.
// A listing ahead (kFilesAhead) delivers a file the listing calls regular
// without looking at it (DirEntry::sizeLater). A directory that can be read
// but not searched fails with EACCES, as one that cannot be listed.
std::unique_ptr<DirSearch> ListTreeDirectory(const WalkListing& walk, std::string_view pattern,
                                             TreeListing listing, Status* status);

// The entry `hostPath` names (links followed), delivered under the name
// `entryName`, when it is a regular file or a directory.
std::unique_ptr<DirSearch> FindNamed(const std::string& hostPath, std::string_view entryName,
                                     Status* status);

}  // namespace zorv::platform
