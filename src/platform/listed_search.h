// A directory search over entries collected in advance: the shape every
// backend's listing takes once it has matched and sorted a directory.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace zorv::platform {

// Delivers prepared entries in order.
class ListedSearch : public DirSearch {
 public:
  explicit ListedSearch(std::vector<DirEntry> entries) : entries_(std::move(entries)) {}
  bool Next(DirEntry* entry) override {
    if (next_ >= entries_.size()) return false;
    *entry = std::move(entries_[next_++]);
    return true;
  }

 private:
  std::vector<DirEntry> entries_;
  std::size_t next_ = 0;
};

// What FindFirst returns for a directory it could list: the search over the
// matching `entries`, or nullptr when there are none; `*status` (optional)
// is 0 either way.
inline std::unique_ptr<DirSearch> SearchOver(std::vector<DirEntry> entries, Status* status) {
  if (status != nullptr) *status = Status::Ok();
  if (entries.empty()) return nullptr;
  return std::make_unique<ListedSearch>(std::move(entries));
}

}  // namespace zorv::platform
