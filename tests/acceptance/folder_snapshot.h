// The files below a folder with their contents, to tell afterwards exactly
// what a run removed, added or changed.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zorv::acceptance {

// Relative path ("sub/name") of every regular file below the folder, with
// its bytes.
using FolderSnapshot = std::map<std::string, std::string>;

FolderSnapshot TakeSnapshot(const std::string& folder);

// How `actual` differs from `expected`, one line per file ("NAME is
// missing", "NAME differs", "NAME should not be there"); empty when they are
// equal.
std::vector<std::string> SnapshotChanges(const FolderSnapshot& expected,
                                         const FolderSnapshot& actual);

}  // namespace zorv::acceptance
