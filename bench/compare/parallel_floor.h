// The parallel I/O floor: the least a scanner that walks and reads on N
// threads must do, so that the scanner on N cores can be given against it.
// Its threads share a stack of folders. Each takes a folder, lists it with
// getdents64, pushes its subfolders (none whose name begins with ".", as the
// scanner skips them) and then opens each regular file of the listing
// relative to the listed folder's descriptor, type-checked as the
// type-checked floor opens (io_floor.h), and reads what the scanner reads.
// Links, FIFOs and devices are neither followed nor opened.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/io_floor.h"

namespace zorv::bench {

FloorCount RunParallelFloor(const std::string& root, std::size_t threads);

// The option that makes this program run the parallel floor: it is followed
// by the thread count and the folder.
inline constexpr std::string_view kParallelFloorOption = "--floor-threads";

// This program's arguments that run the parallel floor with `threads` over `root`.
std::vector<std::string> ParallelFloorArguments(std::size_t threads, const std::string& root);

// The thread count of the arguments after the program's name when they run
// the parallel floor (the folder is the last of them); nothing otherwise.
std::optional<std::size_t> ParallelFloorThreads(const std::vector<std::string>& args);

}  // namespace zorv::bench
