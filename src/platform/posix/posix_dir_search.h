// Directory search on the host: the entries of one folder that match a
// wildcard pattern, or the one entry a name without wildcards gives. (Win32
// searches with FindFirstFile, which matches and types the entries itself:
// its search is part of win32_held_entry.)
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
// The entries of the walk's directory `directory`, named `directoryName`
// (ending with "/"), that match `pattern` and are of the kind `listing`
// names, sorted by EntryNameLess, each an entry of `directory`. The types
// come from the listing itself: subdirectories are not examined, and a
// file the listing calls regular is delivered without a look, leaving its
// size to its open (EntryAccess::LeaveLookToOpen). A directory that can be
// read but not searched fails with EACCES, as one that cannot be listed.
// A directory on a pseudo file system delivers no entries.
std::unique_ptr<EntrySearch> ListTreeDirectory(const std::shared_ptr<TreeDirectory>& directory,
                                               std::string_view directoryName,
                                               std::string_view pattern, TreeListing listing,
                                               Status* status);

// The entry `hostPath` names (links followed), delivered under the name
// `entryName`, when it is a regular file or a directory.
std::unique_ptr<DirSearch> FindNamed(const std::string& hostPath, std::string_view entryName,
                                     Status* status);

}  // namespace zorv::platform
