// The I/O floor: the least a scanner of this design must do for every file,
// so that the scanners' speeds can be given against it. It walks the tree
// with nftw (no links followed), opens each regular file with O_NOFOLLOW and
// O_NONBLOCK, takes its size with one fstat, reads 10240 bytes at 0 and, for
// a file over 10240 bytes, 10240 bytes at max(size - 10240, 10240), and
// closes it. Folders whose name begins with "." are skipped, as the scanner
// skips them.
//
// The type-checked floor opens each file as the scanner must, so that an
// entry swapped for a FIFO or a device between listing and opening is never
// opened: by its entry with O_PATH and O_NOFOLLOW, a type check on that
// descriptor, then that very inode for reading through /proc/self/fd. Its
// distance from the plain floor is what the check itself costs.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zorv::bench {

struct FloorCount {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

enum class FloorOpen {
  kPlain,        // one open with O_NOFOLLOW and O_NONBLOCK
  kTypeChecked,  // held with O_PATH, checked, reopened for reading
};

FloorCount RunIoFloor(const std::string& root, FloorOpen open);

// The bytes read at each place of a file, and so a floor's buffer size.
inline constexpr off_t kFloorSampleSize = 10240;

// What every floor does for one regular file: the entry `name` of the
// folder open as `folder` (AT_FDCWD: `name` is a path) opened as `open`
// says, its samples read into `buffer` and its size added to `count->bytes`;
// nothing when it cannot be opened or is no regular file after all. The
// type-checked open reopens through `descriptors`, /proc/self/fd held open.
void ReadAsTheScanner(int folder, const char* name, FloorOpen open, int descriptors,
                      std::span<char, kFloorSampleSize> buffer, FloorCount* count);

// /proc/self/fd opened for the type-checked open's reopening; -1 when it cannot be.
int OpenDescriptorFolder();

// The option that makes this program run a floor, and the floor it names.
std::string_view FloorOption(FloorOpen open);
std::optional<FloorOpen> FloorOfOption(std::string_view option);

// The line a floor run prints, and reading the file count back from it.
std::string FloorCountLine(const FloorCount& count);
bool ParseFloorCountLine(const std::string& text, std::uint64_t* files);

}  // namespace zorv::bench
