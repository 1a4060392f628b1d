// The outcome of one file over real files: deletion never follows a link
// below the part of the name the user gave.
#include "app/file_outcome.h"

#include <filesystem>

#include "host_files_fixture.h"

namespace zorv::app::testing {
namespace {

using HandleFileTest = HostFilesTest;

// A folder listed and then swapped for a link to another folder whose
// file has the same name: the file is read and deleted where the listing
// found it, never through the link.
TEST_F(HandleFileTest, DeletionNeverFollowsALinkBelowTheTarget) {
  zorv::testing::TempFolder outside;
  const std::string victim = outside.Write("victim.com", "keep");
  dir.Write("tree/sub/victim.com", "listed");
  auto tree = platform::WalkedEntry::UserNamed(dir / "tree/");
  platform::Status status;
  auto subdirectories = platform.tree().ListEntries(tree, "*.*", platform::TreeListing::kDirectories, &status);
  platform::WalkedEntry sub;
  ASSERT_TRUE(subdirectories && subdirectories->Next(&sub));
  auto files = platform.tree().ListEntries(sub, "*.*", platform::TreeListing::kFiles, &status);
  platform::WalkedEntry file;
  ASSERT_TRUE(files && files->Next(&file));
  std::filesystem::rename(dir / "tree/sub", dir / "moved");
  std::filesystem::create_directory_symlink(outside.path(), dir / "tree/sub");
  scanner.Give("victim.com", Infected("Bad"));
  EXPECT_EQ(HandleFile(run, file), ": infected Bad");
  EXPECT_EQ(std::filesystem::file_size(victim), 4u);
  EXPECT_FALSE(std::filesystem::exists(dir / "moved/victim.com"));
  EXPECT_TRUE(platform.text().ends_with(" : infected file deleted \n"));
}

}  // namespace
}  // namespace zorv::app::testing
