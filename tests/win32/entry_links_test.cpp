// The Win32 backend's walked entries over host symbolic links, which
// entry_links.cmake makes in the folder ZORV_LINKED_TREE names:
//
//   t\sub\inside.com   t\link.com -> outside\victim.com
//   t\linked -> outside\sub
//   outside\victim.com   outside\sub\victim.com
//
// Wine shows the link to a folder as a reparse point and the link to a
// file as a plain file that every open follows. A walk of t lists neither
// folder link nor anything behind one, and reads and deletes nothing
// through a link, also not through a target the user named.
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/win32_files.h"
#include "platform/win32/win32_tree.h"

namespace zorv::platform {
namespace {

class EntryLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tree = std::getenv("ZORV_LINKED_TREE");
    ASSERT_NE(tree, nullptr) << "run by entry_links.cmake, which makes the links";
    folder_ = tree;
    target_ = WalkedEntry::UserNamed(Path("t\\"));
  }
  std::string Path(const std::string& relative) const { return folder_ + "\\" + relative; }
  std::string Contents(const std::string& relative) {
    Status status;
    auto file = files_.OpenExisting(Path(relative), Access::kRead, Share::kReadWrite, &status);
    if (file == nullptr) return "error " + std::to_string(status.code);
    std::string contents(64, '\0');
    std::size_t got = 0;
    if (!file->Read(contents.data(), contents.size(), &got).ok()) return "unread";
    contents.resize(got);
    return contents;
  }

  // The leaves a listing of the walk's target t gives for `pattern`.
  std::string Leaves(const std::string& pattern, TreeListing listing) {
    Status status;
    auto search = tree_.ListEntries(target_, pattern, listing, &status);
    std::string leaves;
    for (WalkedEntry entry; search != nullptr && search->Next(&entry);) {
      leaves += (leaves.empty() ? "" : " ") + std::string(entry.leaf());
    }
    return status.ok() ? leaves : "error " + std::to_string(status.code);
  }
  // The one entry a listing of t for `pattern` gives.
  WalkedEntry Listed(const std::string& pattern, TreeListing listing) {
    Status status;
    auto search = tree_.ListEntries(target_, pattern, listing, &status);
    WalkedEntry entry;
    EXPECT_TRUE(search != nullptr && search->Next(&entry)) << pattern << ": " << status.code;
    return entry;
  }
  // What a scan's open of `entry` knew of the object it read.
  std::optional<ScannedObject> Scan(WalkedEntry& entry) {
    Status status;
    auto file = tree_.OpenEntry(entry, &status);
    return file ? file->Scanned() : std::nullopt;
  }
  int OpenCode(WalkedEntry& entry) {
    Status status;
    static_cast<void>(tree_.OpenEntry(entry, &status));
    return status.code;
  }
  // The deletion of `entry` as the object that `reached` names read, the
  // object behind the link: only the link could be deleted, and is not.
  int RemoveCode(const WalkedEntry& entry, const std::string& reached) {
    WalkedEntry named = WalkedEntry::UserNamed(Path(reached));
    const std::optional<ScannedObject> scanned = Scan(named);
    EXPECT_TRUE(scanned) << reached;
    return tree_.RemoveScannedFile(entry, scanned ? &*scanned : nullptr).code;
  }

  std::string folder_;  // the folder ZORV_LINKED_TREE names
  WalkedEntry target_;  // the walk's target t, named by the user
  Win32Files files_;
  Win32Tree tree_;
};

TEST_F(EntryLinksTest, AListingByWildcardEntersNoLinkedFolder) {
  EXPECT_EQ(Leaves("*", TreeListing::kDirectories), "sub");
  // The link to a file shows as a file; its open refuses it (below).
  EXPECT_EQ(Leaves("*", TreeListing::kFiles), "link.com");
}

// A folder swapped for a link since it was listed: named by a listing that
// has no wildcard, it is delivered as it is, but neither listed nor is a
// file of it, as the listing before the swap gave it, opened or deleted.
TEST_F(EntryLinksTest, AFolderThatIsALinkIsNeitherListedNorUsed) {
  WalkedEntry linked = Listed("linked", TreeListing::kDirectories);
  ASSERT_EQ(linked.name(), Path("t\\linked\\"));
  Status status;
  EXPECT_EQ(tree_.ListEntries(linked, "*", TreeListing::kFiles, &status), nullptr);
  EXPECT_EQ(status.code, ERROR_CANT_RESOLVE_FILENAME);
  WalkedEntry victim;
  EntryAccess::Fill(&victim, linked.name(), "victim.com", kAttrArchive, 7, '\0');
  EntryAccess::Place(victim) = EntryAccess::Place(linked);
  EXPECT_EQ(OpenCode(victim), ERROR_CANT_RESOLVE_FILENAME);
  EXPECT_EQ(RemoveCode(victim, "outside\\sub\\victim.com"), ERROR_CANT_RESOLVE_FILENAME);
  EXPECT_EQ(Contents("outside\\sub\\victim.com"), "outside");
}

TEST_F(EntryLinksTest, AListedLinkToAFileIsNeitherReadNorDeleted) {
  WalkedEntry link = Listed("*", TreeListing::kFiles);
  ASSERT_EQ(link.leaf(), "link.com");
  EXPECT_EQ(OpenCode(link), ERROR_CANT_RESOLVE_FILENAME);
  EXPECT_EQ(RemoveCode(link, "outside\\victim.com"), ERROR_CANT_RESOLVE_FILENAME);
  EXPECT_EQ(Contents("outside\\victim.com"), "outside");
}

// The target the user named is read through the link, but what it leads
// to is not deleted through it.
TEST_F(EntryLinksTest, ALinkTheUserNamedIsReadThroughButNotDeleted) {
  WalkedEntry named = WalkedEntry::UserNamed(Path("t\\link.com"));
  Status status;
  auto file = tree_.OpenEntry(named, &status);
  ASSERT_NE(file, nullptr) << status.code;
  std::string contents(16, '\0');
  std::size_t got = 0;
  ASSERT_TRUE(file->Read(contents.data(), contents.size(), &got).ok());
  EXPECT_EQ(contents.substr(0, got), "outside");
  std::optional<ScannedObject> scanned = file->Scanned();
  ASSERT_TRUE(scanned);
  file.reset();
  EXPECT_EQ(tree_.RemoveScannedFile(named, &*scanned).code, ERROR_CANT_RESOLVE_FILENAME);
  scanned.reset();  // a file marked for deletion goes with its last handle
  EXPECT_EQ(Contents("outside\\victim.com"), "outside");
  EXPECT_EQ(Contents("t\\link.com"), "outside");
}

}  // namespace
}  // namespace zorv::platform
