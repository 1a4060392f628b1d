// The walk over real files: it starts from the target as the host spells
// it, and deletion follows the links of the target as the user named it,
// and no link below it.
#include "app/walk.h"

#include <filesystem>

#include <sys/inotify.h>
#include <unistd.h>

#include "host_files_fixture.h"

namespace zorv::app::testing {
namespace {

class WalkTest : public HostFilesTest {
 protected:
  void Walk(const std::string& target) { WalkPath(run, platform.tree().HostSpelling(target)); }
};

// A target as the host spells it: each component found in any case, "C:"
// as the folder that stands for the drive, a trailing separator kept, a
// mask and a part that matches nothing as typed, another drive (which
// names nothing) upper-cased.
TEST_F(WalkTest, TargetsAreSpelledAsTheHostHasThem) {
  dir.Write("Tree/Sub/a.com", "a");
  struct Case {
    std::string typed, spelled;
  };
  const Case cases[] = {
      {dir / "tree/sub", dir / "Tree/Sub"},
      {dir / "TREE\\SUB\\", dir / "Tree/Sub/"},
      {"C:/tree/sub/A.COM", dir / "Tree/Sub/a.com"},
      {"c:\\TREE", dir / "Tree"},
      {"C:", dir.path()},
      {"C:/tree/*.COM", dir / "Tree/*.COM"},
      {"C:/tree/gone/x.com", dir / "Tree/gone/x.com"},
      {"D:/tree", "D:/TREE"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform.tree().HostSpelling(c.typed), c.spelled) << c.typed;
}

TEST_F(WalkTest, TheWalkScansAndShowsTheNamesAsTheyExist) {
  dir.Write("Tree/Sub/a.com", "a");
  run.options.okMessages = true;
  Walk("C:/TREE/sub");
  EXPECT_EQ(scanner.scanned, std::vector<std::string>{dir / "Tree/Sub/a.com"});
  EXPECT_EQ(platform.text(), dir / "Tree/Sub/a.com" + " : Ok!\n");
}

// Deletion follows the links of the target as the user named it, for a
// directory and for a mask alike.
TEST_F(WalkTest, DeletionFollowsTheLinksOfTheTargetItself) {
  dir.Write("real/a.com", "a");
  dir.Write("real/sub/b.com", "b");
  dir.Write("real/c.com", "c");
  std::filesystem::create_directory_symlink(dir / "real", dir / "alias");
  scanner.Give("a.com", Infected("X"));
  scanner.Give("b.com", Infected("X"));
  Walk(dir / "alias");
  EXPECT_FALSE(dir.Exists("real/a.com"));
  EXPECT_FALSE(dir.Exists("real/sub/b.com"));

  scanner.Give("c.com", Infected("X"));
  Walk(dir / "alias/*.com");
  EXPECT_FALSE(dir.Exists("real/c.com"));
  EXPECT_EQ(platform.text().find("delete I/O error"), std::string::npos);
}

// A directory below the target that turns into a link while one of its
// files is scanned leads deletion nowhere: below the target no link is
// followed, however deep the walk has gone.
// The deletion removes the file the scan read from the directory the walk
// held: a directory moved away and replaced by a link to another folder
// between listing and scan takes the scanned file with it, and that file
// goes; nothing the link leads to is touched.
TEST_F(WalkTest, DeletionRemovesTheScannedFileAndFollowsNoLinkBelowTheTarget) {
  zorv::testing::TempFolder outside;
  dir.Write("tree/sub/bad.com", "bad");
  outside.Write("other/bad.com", "another file");
  scanner.Give("bad.com", Infected("X"));
  bool swapped = false;
  scanner.duringScan = [&] {
    if (swapped) return;
    std::filesystem::rename(dir / "tree/sub", outside / "moved");
    std::filesystem::create_directory_symlink(outside / "other", dir / "tree/sub");
    swapped = true;
  };
  Walk(dir / "tree");
  EXPECT_FALSE(std::filesystem::exists(outside / "moved/bad.com"));
  EXPECT_EQ(outside.Read("other/bad.com"), "another file");
  const std::string deleted = Walked("tree/sub/bad.com") + " : infected file deleted \n";
  EXPECT_NE(platform.text().find(deleted), std::string::npos) << platform.text();
}

// A directory the walk listed that cannot be listed when its turn comes
// gets its list error where it stood, and its name is not looked up
// again: a directory above it swapped for a link meanwhile would lead the
// look-up to a folder outside the tree, and show what that folder holds.
TEST_F(WalkTest, ADirectoryThatCannotBeListedIsNotLookedUpAgain) {
  zorv::testing::TempFolder outside;
  outside.Write("a2/ZZ/secret.com", "secret");
  dir.Write("tree/a2/aa/x.com", "x");
  dir.Write("tree/a2/zz/y.com", "y");
  bool swapped = false;
  scanner.duringScan = [&] {
    if (swapped) return;
    swapped = true;
    // a2 is held by its listing: its zz becomes a file there, and its name
    // leads outside.
    std::filesystem::rename(dir / "tree/a2", dir / "a2.old");
    std::filesystem::create_directory_symlink(outside / "a2", dir / "tree/a2");
    std::filesystem::rename(dir / "a2.old/zz", dir / "zz.old");
    dir.Write("a2.old/zz", "now a file");
  };
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(::inotify_add_watch(watch, (outside / "a2").c_str(), IN_OPEN | IN_ACCESS), 0);
  Walk(dir / "tree");
  EXPECT_EQ(scanner.scanned, std::vector<std::string>{dir / "tree/a2/aa/x.com"});
  EXPECT_NE(platform.text().find(dir / "tree/a2/zz/ : I/O list error (20) \n"), std::string::npos)
      << platform.text();
  alignas(inotify_event) char events[4096];
  EXPECT_LE(::read(watch, events, sizeof events), 0);
  ::close(watch);
}

}  // namespace
}  // namespace zorv::app::testing
