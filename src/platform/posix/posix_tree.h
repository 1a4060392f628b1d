// The tree of the host's files as a walk goes through it: drive C: alone
// (the folder that stands for it), the POSIX separators, targets spelled
// as the host spells them (PosixNames), and the walked entries, reached
// as posix_tree_entry.h describes.
//
// OpenEntry may be called from several threads at once, also while the
// main thread lists and deletes (tree.h): each entry holds what reaches it,
// and the names' cache is kept under the lock of PosixNames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/posix/posix_names.h"
#include "platform/tree.h"

namespace zorv::platform {

class PosixTree final : public Tree {
 public:
  explicit PosixTree(PosixNames& names);

  std::uint32_t LogicalDrives() override;
  // The category of C: from the file system of its folder; kInvalid for any
  // other letter.
  DriveCategory DriveCategoryOf(char letter) override;
  std::string_view Separators() const override { return "/\\:"; }
  char DirectorySeparator() const override { return '/'; }
  std::string HostSpelling(std::string_view typed) override;
  std::unique_ptr<EntrySearch> ListEntries(WalkedEntry& directory, std::string_view pattern,
                                           TreeListing listing, Status* status) override;
  std::unique_ptr<File> OpenEntry(WalkedEntry& file, Status* status) override;
  // Removes the scanned object from the directory the walk held, clearing
  // read-only on it first and putting the mode back afterwards, so that
  // other hard links of the file keep theirs. The entry is not needed: the
  // directory and the entry's name in it come with the object.
  Status RemoveScannedFile(const WalkedEntry& file, const ScannedObject* scanned) override;

 private:
  PosixNames& names_;
};

}  // namespace zorv::platform
