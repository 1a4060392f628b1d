// A cold cache without dropping the whole machine's: the data of every file
// below a folder is dropped from the page cache, and how much of it is still
// cached can be counted. Only clean pages can be dropped, so the folder's
// filesystem is written back first. Folder entries and inodes stay cached.
#pragma once

#include <cstdint>
#include <string>

namespace zorv::bench {

// Writes back the filesystem holding `root` (syncfs).
bool WriteBack(const std::string& root);

// Drops every regular file below `root` from the page cache (each opened for
// reading, posix_fadvise with POSIX_FADV_DONTNEED, closed); links are not
// followed. Returns the number of files it could not drop.
std::uint64_t DropFromPageCache(const std::string& root);

struct CachedPages {
  std::uint64_t pages = 0;     // pages of the regular files below the folder
  std::uint64_t resident = 0;  // of them, those in the page cache (mincore)
};

CachedPages CountCachedPages(const std::string& root);

}  // namespace zorv::bench
