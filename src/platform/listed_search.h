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

// Whether a walk's listing of the kind `listing` delivers `entry`.
inline bool DeliveredBy(TreeListing listing, const DirEntry& entry) {
  const bool directory = (entry.attributes & kAttrDirectory) != 0;
  return directory == (listing == TreeListing::kDirectories);
}

// The entries of `search` that a walk's listing of the kind `listing`
// delivers; nullptr when there are none.
inline std::unique_ptr<DirSearch> ListedOnly(std::unique_ptr<DirSearch> search,
                                             TreeListing listing) {
  std::vector<DirEntry> entries;
  for (DirEntry entry; search && search->Next(&entry);) {
    if (DeliveredBy(listing, entry)) entries.push_back(std::move(entry));
  }
  return SearchOver(std::move(entries), nullptr);
}

}  // namespace zorv::platform
