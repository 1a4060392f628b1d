/*
 * Reads a folder tree into a map from relative path to file bytes and compares two such maps, so a
 * caller can hold the state before a run against the state after it.
 */
#include "folder_snapshot.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace zorv::acceptance {

FolderSnapshot TakeSnapshot(const std::string& folder) {
  FolderSnapshot files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Folders are walked into but get no entry, so an added or removed empty folder is no change.
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), folder).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

std::vector<std::string> SnapshotChanges(const FolderSnapshot& expected,
                                         const FolderSnapshot& actual) {
  // Missing and differing files come first, then the extra ones, each group in the map's name
  // order.
  std::vector<std::string> changes;
  for (const auto& [name, bytes] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end()) {
      changes.push_back(name + " is missing");
    } else if (found->second != bytes) {
      changes.push_back(name + " differs");
    }
  }
  for (const auto& [name, bytes] : actual) {
    if (!expected.contains(name)) changes.push_back(name + " should not be there");
  }
  return changes;
}

}  // namespace zorv::acceptance
