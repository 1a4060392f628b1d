/*
 * Measures the bare cost of walking a tree and reading the samples of each file in one thread.
 * RunIoFloor sets the file-level state and starts nftw; VisitEntry passes regular files to
 * ReadAsTheScanner, which adds to the shared count that RunIoFloor returns. Because of that state,
 * two runs must not overlap in one process. ReadAsTheScanner itself works only on its arguments,
 * so threads with their own buffer and count can call it at once.
 */
#include "compare/io_floor.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <utility>

namespace zorv::bench {
namespace {

constexpr int kOpenFolders = 64;
constexpr std::string_view kCountWord = "floor-files ";

// The one-thread floor's state, which nftw's callback cannot be handed.
FloorCount floorCount;
FloorOpen floorOpen = FloorOpen::kPlain;
int descriptorFolder = -1;  // /proc/self/fd, for the type-checked floor

// A descriptor to read the entry `name` of `folder` through, and its status
// in `*opened`; -1 when it cannot be opened or is no regular file after all.
int OpenForReading(int folder, const char* name, FloorOpen open, int descriptors,
                   struct stat* opened) {
  if (open == FloorOpen::kPlain) {
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && ::fstat(fd, opened) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  const int held = ::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (held < 0) return -1;
  int fd = -1;
  if (::fstat(held, opened) == 0 && S_ISREG(opened->st_mode)) {
    const std::string number = std::to_string(held);
    // The entry is named by the descriptor's decimal number and is a link to the held inode, so
    // O_NOFOLLOW must be absent here.
    fd = ::openat(descriptors, number.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  ::close(held);
  return fd;
}

int VisitEntry(const char* path, const struct stat* entry, int type, struct FTW* where) {
  if (type == FTW_D) {
    const char* name = path + where->base;
    // The level test lets a root whose own name begins with "." be walked.
    return where->level > 0 && name[0] == '.' ? FTW_SKIP_SUBTREE : FTW_CONTINUE;
  }
  if (type != FTW_F || !S_ISREG(entry->st_mode)) return FTW_CONTINUE;
  // Counted before the open, so a file that cannot be opened still counts but adds no bytes.
  ++floorCount.files;
  static std::array<char, kFloorSampleSize> buffer;
  ReadAsTheScanner(AT_FDCWD, path, floorOpen, descriptorFolder, buffer, &floorCount);
  return FTW_CONTINUE;
}

constexpr std::array<std::pair<FloorOpen, std::string_view>, 2> kFloorOptions{{
    {FloorOpen::kPlain, "--floor"},
    {FloorOpen::kTypeChecked, "--floor-checked"},
}};

}  // namespace

void ReadAsTheScanner(int folder, const char* name, FloorOpen open, int descriptors,
                      std::span<char, kFloorSampleSize> buffer, FloorCount* count) {
  struct stat opened {};
  const int fd = OpenForReading(folder, name, open, descriptors, &opened);
  if (fd < 0) return;
  count->bytes += static_cast<std::uint64_t>(opened.st_size);
  (void)!::pread(fd, buffer.data(), buffer.size(), 0);
  // The second read never overlaps the first: for 15000 bytes it starts at 10240, not 4760, and
  // gets 4760 bytes; for 30000 it starts at 19760.
  if (opened.st_size > kFloorSampleSize) {
    (void)!::pread(fd, buffer.data(), buffer.size(),
                   std::max(opened.st_size - kFloorSampleSize, kFloorSampleSize));
  }
  ::close(fd);
}

int OpenDescriptorFolder() { return ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

FloorCount RunIoFloor(const std::string& root, FloorOpen open) {
  floorCount = {};
  floorOpen = open;
  if (open == FloorOpen::kTypeChecked) descriptorFolder = OpenDescriptorFolder();
  ::nftw(root.c_str(), VisitEntry, kOpenFolders, FTW_PHYS | FTW_ACTIONRETVAL);
  if (descriptorFolder >= 0) ::close(descriptorFolder);
  descriptorFolder = -1;
  return floorCount;
}

std::string_view FloorOption(FloorOpen open) {
  // The result is dereferenced unchecked, so every FloorOpen value needs an entry in
  // kFloorOptions.
  return std::find_if(kFloorOptions.begin(), kFloorOptions.end(),
                      [open](const auto& entry) { return entry.first == open; })
      ->second;
}

std::optional<FloorOpen> FloorOfOption(std::string_view option) {
  for (const auto& [open, name] : kFloorOptions) {
    if (name == option) return open;
  }
  return std::nullopt;
}

std::string FloorCountLine(const FloorCount& count) {
  std::ostringstream line;
  line << kCountWord << count.files << " bytes " << count.bytes << "\n";
  return line.str();
}

// "floor-files 12 bytes 3400" gives 12; without the leading word `*files` is left untouched.
bool ParseFloorCountLine(const std::string& text, std::uint64_t* files) {
  if (!text.starts_with(kCountWord)) return false;
  std::istringstream in(text.substr(kCountWord.size()));
  return static_cast<bool>(in >> *files);
}

}  // namespace zorv::bench
