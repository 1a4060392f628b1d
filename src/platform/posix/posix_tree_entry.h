// Reaching an entry found by a walk without following links below the part
// of its name that the user gave, for scanning, deletion and attribute
// changes.
//
// The trusted prefix (the target as the user named it) is resolved like any
// name: links followed, case resolved, "\" a separator. Below it the names
// are the walk's own: only "/" separates ("\" is a character of an entry's
// name), each component is taken as spelled, and every directory is opened
// with O_NOFOLLOW | O_DIRECTORY, relative to the one above, so a directory
// swapped for a symbolic link (or a file) between the listing and the use
// stops the way down with ENOTDIR instead of leading out of the tree. ".."
// is refused (EINVAL) below the trusted prefix.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/posix/posix_names.h"
#include "platform/posix/posix_status.h"

namespace zorv::platform {

struct TreeEntry {
  UniqueFd directory;      // the directory that holds the entry
  std::string leaf;        // the entry's name within it
  bool userNamed = false;  // the trusted prefix covers the entry itself
};

// Opens the directory that holds `name`. A prefix that ends inside a
// component trusts only the components before it.
Status OpenTreeEntry(PosixNames& names, std::string_view name, std::size_t trustedPrefix,
                     TreeEntry* entry);

// The directory of the last walked entry reached below a trusted prefix,
// kept open: the files of one directory then cost one descent between them,
// not one each. A walk hands on the files of a directory one after another.
class TreeDirectoryCache {
 public:
  // Like OpenTreeEntry, with the directory borrowed (valid until the next
  // call): `*directory` is the descriptor, `*leaf` the entry's name in it.
  Status Reach(PosixNames& names, std::string_view name, std::size_t trustedPrefix,
               int* directory, std::string* leaf, bool* userNamed);

 private:
  std::string key_;  // the name up to its entry, and the trusted prefix
  UniqueFd directory_;
};

}  // namespace zorv::platform
