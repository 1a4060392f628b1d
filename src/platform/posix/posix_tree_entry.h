// Reaching an entry found by a walk without following links below the part
// of its name that the user gave, for deletion and attribute changes.
//
// The trusted prefix (the target as the user named it) is resolved like any
// name: links followed, case resolved. Every directory below it is opened
// with O_NOFOLLOW | O_DIRECTORY, relative to the one above, so a directory
// swapped for a symbolic link (or a file) between the scan and the change
// stops the way down with ENOTDIR instead of leading out of the tree. ".." is
// refused (EINVAL) below the trusted prefix.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/posix/posix_names.h"
#include "platform/posix/posix_status.h"

namespace zorv::platform {

struct TreeEntry {
  UniqueFd directory;  // the directory that holds the entry
  std::string leaf;    // the entry's name within it
};

// Opens the directory that holds `name`. A prefix that ends inside a
// component trusts only the components before it.
Status OpenTreeEntry(PosixNames& names, std::string_view name, std::size_t trustedPrefix,
                     TreeEntry* entry);

}  // namespace zorv::platform
