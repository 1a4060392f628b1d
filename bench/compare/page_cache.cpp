/*
 * Empties the page cache of a tree's file data and counts what is still resident. Dropping and
 * counting share ForEachFile, which opens each file, lends the descriptor to a callback and closes
 * it whatever the callback returns. WriteBack works on the whole filesystem instead, through a
 * descriptor of the root folder.
 */
#include "compare/page_cache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace zorv::bench {
namespace {

namespace fs = std::filesystem;

// Calls `visit` with an open descriptor of every regular file below `root`;
// returns the number of files that could not be opened or visited.
template <typename Visit>
std::uint64_t ForEachFile(const std::string& root, Visit visit) {
  std::uint64_t failed = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator
           it(root, fs::directory_options::skip_permission_denied, error),
       end;
       !error && it != end; it.increment(error)) {
    // is_regular_file follows links, so a link to a regular file passes it and needs the second
    // test.
    if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || !visit(fd)) ++failed;
    if (fd >= 0) ::close(fd);
  }
  // A walk cut short by an error adds one failure, so the result is not 0 although the rest of the
  // tree went unvisited.
  return failed + (error ? 1 : 0);
}

}  // namespace

bool WriteBack(const std::string& root) {
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool done = ::syncfs(fd) == 0;
  ::close(fd);
  return done;
}

std::uint64_t DropFromPageCache(const std::string& root) {
  // A length of 0 means up to the end of the file.
  return ForEachFile(root,
                     [](int fd) { return ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0; });
}

CachedPages CountCachedPages(const std::string& root) {
  const auto pageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  CachedPages count;
  std::vector<unsigned char> residency;
  ForEachFile(root, [&](int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // mmap refuses a length of 0; an empty file has no pages and is no failure.
    if (size == 0) return true;
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) return false;
    // Rounded up, as mincore writes one byte per page begun: 10000 bytes in pages of 4096 need 3.
    residency.resize((size + pageSize - 1) / pageSize);
    const bool counted = ::mincore(map, size, residency.data()) == 0;
    if (counted) {
      count.pages += residency.size();
      // Only the lowest bit of each byte tells residency; the others are reserved.
      for (const unsigned char page : residency) count.resident += page & 1;
    }
    ::munmap(map, size);
    return counted;
  });
  return count;
}

}  // namespace zorv::bench
