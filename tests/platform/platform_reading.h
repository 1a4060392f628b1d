// What a platform's searches and files give back, as values a test compares.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace zorv::platform::testing {

// Every entry a search delivers, in order (none for nullptr).
inline std::vector<DirEntry> Collect(std::unique_ptr<DirSearch> search) {
  std::vector<DirEntry> entries;
  DirEntry entry;
  while (search != nullptr && search->Next(&entry)) entries.push_back(entry);
  return entries;
}

inline std::vector<std::string> Names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> names;
  for (const DirEntry& e : entries) names.push_back(e.name);
  return names;
}

// Up to 64 bytes of a file just opened, or "<error N>" with the open's
// error number when it failed.
inline std::string ContentsOrError(std::unique_ptr<File> file, const Status& status) {
  if (file == nullptr) return "<error " + std::to_string(status.code) + ">";
  std::string content(64, '\0');
  std::size_t got = 0;
  EXPECT_TRUE(file->Read(content.data(), content.size(), &got).ok());
  content.resize(got);
  return content;
}

// The file `name` as the platform reads it, or "<error N>".
inline std::string ReadAll(Platform& p, std::string_view name) {
  Status status;
  auto file = p.files().OpenExisting(name, Access::kRead, Share::kReadWrite, &status);
  return ContentsOrError(std::move(file), status);
}

}  // namespace zorv::platform::testing
