// The base builder's own file access: whole files in and out, and writing a
// set of files so that either all of them take their place or none does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorv::tools {

// Reads the whole file; false with a message naming the file on failure.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error);

// True when `path` names an existing regular file.
bool FileExists(const std::string& path);

// The folder part of `path` joined with `name` ("zorv.klb" beside a base file).
std::string SiblingPath(const std::string& path, const std::string& name);
std::string JoinPath(const std::string& folder, const std::string& name);

struct PendingFile {
  std::string path;
  std::vector<std::uint8_t> bytes;
};

// Creates the folders the files go to, writes every file under a temporary
// name beside its target, and renames
// them into place only once all are complete. On failure nothing of the
// temporary files stays, and the targets are untouched.
bool WriteFilesTogether(const std::vector<PendingFile>& files, std::string* error);

}  // namespace zorv::tools
