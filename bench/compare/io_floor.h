// The I/O floor: the least a scanner of this design must do for every file,
// so that the scanners' speeds can be given against it. It walks the tree
// with nftw (no links followed), opens each regular file with O_NOFOLLOW and
// O_NONBLOCK, takes its size with one fstat, reads 10240 bytes at 0 and, for
// a file over 10240 bytes, 10240 bytes at max(size - 10240, 10240), and
// closes it. Folders whose name begins with "." are skipped, as the scanner
// skips them.
#pragma once

#include <cstdint>
#include <string>

namespace zorv::bench {

struct FloorCount {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

FloorCount RunIoFloor(const std::string& root);

// The line a floor run prints, and reading the file count back from it.
std::string FloorCountLine(const FloorCount& count);
bool ParseFloorCountLine(const std::string& text, std::uint64_t* files);

}  // namespace zorv::bench
