// Deletion and attribute changes of entries a walk found: nothing outside
// the scanned tree may be touched, whatever is swapped in meanwhile.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>
#include <stdio.h>

#include "platform/posix/posix_file_system.h"
#include "temp_tree.h"

namespace zorv::platform {
namespace {

using testing::TempTree;

// Two trees hold the same sub/victim.com with different contents, so an operation that strays out
// of target shows up in outside. The file system is built from the tree's path and must be
// declared after it.
class DeleteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.MakeDir("target/sub");
    tree.File("target/sub/victim.com", "in the tree");
    tree.MakeDir("outside/sub");
    // Read-only on purpose: an attribute change that got through to this file would add a write
    // bit, and Mode would show it.
    tree.File("outside/sub/victim.com", "elsewhere", 0444);
  }
  // The walk of C:\TARGET trusts "C:\TARGET\" and found sub/victim.com,
  // joined with "/" as a POSIX walk joins below its target.
  static constexpr std::string_view kTrusted = "C:\\TARGET\\";
  static constexpr std::string_view kVictim = "C:\\TARGET\\sub/victim.com";

  // Replaces target/sub with a link to outside/sub, as an attacker would
  // between the scan and the deletion.
  void SwapSubForLink() {
    ASSERT_EQ(::rename((tree / "target/sub").c_str(), (tree / "target/sub.old").c_str()), 0);
    tree.Link("target/sub", (tree / "outside/sub"));
  }

  TempTree tree;
  PosixFileSystem fs{tree.path()};
};

TEST_F(DeleteTest, DeletesTheEntryTheWalkFound) {
  // The trusted length is 10, the characters of "C:\TARGET\". Everything after it, here
  // "sub/victim.com", is looked up without following links.
  EXPECT_TRUE(fs.RemoveFile(kVictim, kTrusted.size()).ok());
  EXPECT_FALSE(tree.Exists("target/sub/victim.com"));
  EXPECT_TRUE(tree.Exists("outside/sub/victim.com"));
}

TEST_F(DeleteTest, RefusesThroughADirectorySwappedForALink) {
  SwapSubForLink();
  EXPECT_EQ(fs.RemoveFile(kVictim, kTrusted.size()).code, ENOTDIR);
  // Attribute changes keep to the same rule as deletion. Archive without read-only would otherwise
  // make the outside file writable.
  EXPECT_EQ(fs.SetAttributesInTree(kVictim, kAttrArchive, kTrusted.size()).code, ENOTDIR);
  EXPECT_EQ(tree.Read("outside/sub/victim.com"), "elsewhere");
  EXPECT_EQ(tree.Mode("outside/sub/victim.com"), 0444u);
}

TEST_F(DeleteTest, RefusesADirectorySwappedForAFile) {
  ASSERT_EQ(::rename((tree / "target/sub").c_str(), (tree / "target/sub.old").c_str()), 0);
  tree.File("target/sub", "now a file");
  EXPECT_EQ(fs.RemoveFile(kVictim, kTrusted.size()).code, ENOTDIR);
}

TEST_F(DeleteTest, FollowsTheLinksOfThePartTheUserNamed) {
  tree.Link("target-link", (tree / "target"));
  // 15 is the length of "C:\TARGET-LINK/", so the link lies inside the trusted part and is
  // followed to the real target.
  EXPECT_TRUE(fs.RemoveFile("C:\\TARGET-LINK/sub/victim.com", 15).ok());
  EXPECT_FALSE(tree.Exists("target/sub/victim.com"));
}

TEST_F(DeleteTest, TrustsOnlyWholeComponentsOfThePrefix) {
  // A prefix that ends inside "sub" does not make "sub" trusted.
  SwapSubForLink();
  // 10 + 2 ends the prefix after "C:\TARGET\su". Only the components before "sub" are trusted, and
  // "sub" is still refused as a link.
  EXPECT_EQ(fs.RemoveFile(kVictim, kTrusted.size() + 2).code, ENOTDIR);
  EXPECT_TRUE(tree.Exists("outside/sub/victim.com"));
}

TEST_F(DeleteTest, RemovesOnlyRegularFiles) {
  tree.MakeDir("target/sub/folder.com");
  tree.Fifo("target/sub/pipe.com");
  tree.Link("target/sub/link.com", (tree / "outside/sub/victim.com"));
  // Each kind of entry has its own error number: a directory EISDIR, a FIFO EINVAL, a link ELOOP.
  // The link is neither followed nor removed.
  EXPECT_EQ(fs.RemoveFile("C:\\TARGET\\sub/folder.com", kTrusted.size()).code, EISDIR);
  EXPECT_EQ(fs.RemoveFile("C:\\TARGET\\sub/pipe.com", kTrusted.size()).code, EINVAL);
  EXPECT_EQ(fs.RemoveFile("C:\\TARGET\\sub/link.com", kTrusted.size()).code, ELOOP);
  EXPECT_EQ(fs.SetAttributesInTree("C:\\TARGET\\sub/link.com", kAttrArchive, kTrusted.size()).code,
            ELOOP);
  EXPECT_TRUE(tree.Exists("target/sub/folder.com"));
  EXPECT_TRUE(tree.Exists("target/sub/pipe.com"));
  EXPECT_TRUE(tree.Exists("target/sub/link.com"));
  EXPECT_EQ(tree.Mode("outside/sub/victim.com"), 0444u);
  EXPECT_EQ(fs.RemoveFile("C:\\TARGET\\sub/gone.com", kTrusted.size()).code, ENOENT);
  // ".." is refused below the trusted part even though the path leads to a file that exists.
  EXPECT_EQ(fs.RemoveFile("C:\\TARGET\\../outside/sub/victim.com", kTrusted.size()).code, EINVAL);
}

TEST_F(DeleteTest, DeletesTheEntryWhoseNameHoldsABackslash) {
  tree.File("target/sub/x\\y.com", "found by the walk");
  tree.MakeDir("target/sub/x");
  tree.File("target/sub/x/y.com", "another file");
  // The backslash belongs to the entry's name here. Split at it, the path would name x/y.com, and
  // the wrong file would go.
  EXPECT_TRUE(fs.RemoveFile("C:\\TARGET/sub/x\\y.com", kTrusted.size()).ok());
  EXPECT_FALSE(tree.Exists("target/sub/x\\y.com"));
  EXPECT_TRUE(tree.Exists("target/sub/x/y.com"));
}

TEST_F(DeleteTest, DeletesAReadOnlyFileOnceItsAttributeIsCleared) {
  tree.File("target/sub/locked.com", "x", 0444);
  constexpr std::string_view kLocked = "C:\\TARGET\\sub/locked.com";
  // unlink asks for write permission on the directory, not on the file, so this refusal has to
  // come from a check of the file's own mode.
  EXPECT_EQ(fs.RemoveFile(kLocked, kTrusted.size()).code, EACCES);
  EXPECT_TRUE(tree.Exists("target/sub/locked.com"));
  ASSERT_TRUE(fs.SetAttributesInTree(kLocked, kAttrArchive, kTrusted.size()).ok());
  EXPECT_TRUE(fs.RemoveFile(kLocked, kTrusted.size()).ok());
  EXPECT_FALSE(tree.Exists("target/sub/locked.com"));
}

TEST_F(DeleteTest, DeletesANameGivenWholeAsTheUserNamedIt) {
  // The base loader's temporary file: a relative name, trusted whole.
  tree.File("target/$zorv$.$$$", "temp");
  // The current directory belongs to the whole process, so it is saved and put back for the tests
  // that follow.
  char* saved = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir((tree / "target").c_str()), 0);
  // 10 is the full length of the name, which leaves no untrusted component.
  EXPECT_TRUE(fs.RemoveFile("$zorv$.$$$", 10).ok());
  ASSERT_EQ(::chdir(saved), 0);
  ::free(saved);
  EXPECT_FALSE(tree.Exists("target/$zorv$.$$$"));
}

}  // namespace
}  // namespace zorv::platform
