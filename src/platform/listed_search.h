// A directory search over entries collected in advance: the shape every
// backend's listing takes once it has matched and sorted a directory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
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

// Whether a walk's listing of the kind `listing` delivers `entry`: "."
// and ".." never.
inline bool DeliveredBy(TreeListing listing, const DirEntry& entry) {
  if (entry.name == "." || entry.name == "..") return false;
  const bool directory = (entry.attributes & kAttrDirectory) != 0;
  return directory == (listing == TreeListing::kDirectories);
}

// A walk's listing over entries collected in advance: each delivered as
// an entry of the directory named `directoryName` (ending with its
// separator), a directory's name ending with `separator`, with `place`
// for the backend to find it again (nullptr for a backend that goes by
// names).
class ListedEntries : public EntrySearch {
 public:
  ListedEntries(std::vector<DirEntry> entries, std::string_view directoryName,
                std::shared_ptr<EntryPlace> place, char separator)
      : entries_(std::move(entries)),
        directoryName_(directoryName),
        place_(std::move(place)),
        separator_(separator) {}
  bool Next(WalkedEntry* entry) override {
    if (next_ >= entries_.size()) return false;
    const DirEntry& found = entries_[next_++];
    const bool directory = (found.attributes & kAttrDirectory) != 0;
    EntryAccess::Fill(entry, directoryName_, found.name, found.attributes, found.size,
                      directory ? separator_ : '\0');
    EntryAccess::Place(*entry) = place_;
    return true;
  }

 private:
  std::vector<DirEntry> entries_;
  std::string directoryName_;
  std::shared_ptr<EntryPlace> place_;
  char separator_;
  std::size_t next_ = 0;
};

// ListEntries's answer for a directory it could list: the entries of
// `entries` that a listing of the kind `listing` delivers, or nullptr when
// there are none; `*status` (optional) is 0 either way.
inline std::unique_ptr<EntrySearch> EntriesOver(std::vector<DirEntry> entries, TreeListing listing,
                                                std::string_view directoryName,
                                                std::shared_ptr<EntryPlace> place, char separator,
                                                Status* status) {
  if (status != nullptr) *status = Status::Ok();
  std::erase_if(entries, [listing](const DirEntry& entry) { return !DeliveredBy(listing, entry); });
  if (entries.empty()) return nullptr;
  return std::make_unique<ListedEntries>(std::move(entries), directoryName, std::move(place),
                                         separator);
}

}  // namespace zorv::platform
