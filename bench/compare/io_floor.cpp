#include "compare/io_floor.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <sstream>

namespace zorv::bench {
namespace {

constexpr off_t kSampleSize = 10240;
constexpr int kOpenFolders = 64;
constexpr std::string_view kCountWord = "floor-files ";

FloorCount floorCount;

int VisitEntry(const char* path, const struct stat* entry, int type, struct FTW* where) {
  if (type == FTW_D) {
    const char* name = path + where->base;
    return where->level > 0 && name[0] == '.' ? FTW_SKIP_SUBTREE : FTW_CONTINUE;
  }
  if (type != FTW_F || !S_ISREG(entry->st_mode)) return FTW_CONTINUE;
  ++floorCount.files;
  const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FTW_CONTINUE;
  static std::array<char, kSampleSize> buffer;
  struct stat opened {};
  if (::fstat(fd, &opened) == 0) {
    floorCount.bytes += static_cast<std::uint64_t>(opened.st_size);
    (void)!::pread(fd, buffer.data(), buffer.size(), 0);
    if (opened.st_size > kSampleSize) {
      (void)!::pread(fd, buffer.data(), buffer.size(),
                     std::max(opened.st_size - kSampleSize, kSampleSize));
    }
  }
  ::close(fd);
  return FTW_CONTINUE;
}

}  // namespace

FloorCount RunIoFloor(const std::string& root) {
  floorCount = {};
  ::nftw(root.c_str(), VisitEntry, kOpenFolders, FTW_PHYS | FTW_ACTIONRETVAL);
  return floorCount;
}

std::string FloorCountLine(const FloorCount& count) {
  std::ostringstream line;
  line << kCountWord << count.files << " bytes " << count.bytes << "\n";
  return line.str();
}

bool ParseFloorCountLine(const std::string& text, std::uint64_t* files) {
  if (!text.starts_with(kCountWord)) return false;
  std::istringstream in(text.substr(kCountWord.size()));
  return static_cast<bool>(in >> *files);
}

}  // namespace zorv::bench
