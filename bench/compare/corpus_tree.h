// The deterministic tree the comparison scans: files of the kinds a scanner
// meets (COM and EXE programs, DLLs, batch, VBS and INI scripts, images,
// archives and other data, texts), most of them small, a quarter between
// 10 and 20 KB and a tenth above 20 KB, 50 to a folder.
#pragma once

#include <cstddef>
#include <string>

namespace zorv::bench {

// Makes the tree of `files` files at `root` unless a complete one of that
// size is already there (a stamp beside it says so); returns false with a
// message when the tree cannot be written.
bool EnsureCorpusTree(const std::string& root, std::size_t files, std::string* error);

}  // namespace zorv::bench
