// The walk: files before subdirectories, masks and single files without
// recursion, dot-directories skipped, the executables-only file set, and the
// lines for what cannot be listed or named.
#include "app/walk.h"

#include <cerrno>
#include <filesystem>

#include "app_fixture.h"

namespace zorv::app::testing {
namespace {

class WalkTest : public OperationTest {
 protected:
  WalkTest() { StartReport(); }
  void Walk(const std::string& target) { WalkPath(run, common::UpperAscii(target)); }
};

TEST_F(WalkTest, FilesComeBeforeSubdirectoriesAndDotDirectoriesAreSkipped) {
  dir.Write("tree/B.EXE", "bb");
  dir.Write("tree/a.exe", "a");
  dir.Write("tree/.hidden.exe", "hhhh");
  dir.Write("tree/SUB/C.EXE", "ccc");
  dir.Write("tree/SUB/deeper/d.com", "d");
  dir.Write("tree/.cache/never.exe", "n");
  dir.Write("tree/zz/e.com", "e");
  Walk(dir / "tree");
  EXPECT_EQ(scanner.scanned,
            (std::vector<std::string>{Walked("TREE/.hidden.exe"), Walked("TREE/a.exe"),
                                      Walked("TREE/B.EXE"), Walked("TREE/SUB/C.EXE"),
                                      Walked("TREE/SUB/deeper/d.com"), Walked("TREE/zz/e.com")}));
  EXPECT_EQ(run.stats.filesScanned, 6);
  EXPECT_EQ(run.stats.bytesScanned, 12);
}

TEST_F(WalkTest, ATargetEndingWithASeparatorGetsNoSecondOne) {
  dir.Write("tree/x.com", "x");
  Walk(dir / "tree/");
  EXPECT_EQ(scanner.scanned, std::vector<std::string>{Walked("TREE/x.com")});
}

TEST_F(WalkTest, MaskHandlesItsDirectoryOnly) {
  dir.Write("dos/x.com", "x");
  dir.Write("dos/Y.COM", "y");
  dir.Write("dos/z.txt", "z");
  dir.Write("dos/sub/w.com", "w");
  Walk(dir / "dos/*.com");
  EXPECT_EQ(scanner.scanned, (std::vector<std::string>{Walked("DOS/x.com"), Walked("DOS/Y.COM")}));
}

TEST_F(WalkTest, SingleHiddenFileIsHandledAlone) {
  dir.Write("one/.secret", "s");
  dir.Write("one/other", "o");
  Walk(dir / "one/.secret");
  EXPECT_EQ(scanner.scanned, std::vector<std::string>{Walked("ONE/.secret")});
  EXPECT_EQ(run.stats.filesScanned, 1);
}

TEST_F(WalkTest, ExecutablesOnlySkipsOtherFilesUnseenAndUncounted) {
  run.options.allFiles = false;
  dir.Write("set/README.TXT", "r");
  dir.Write("set/SETUP.EXE", "s");
  dir.Write("set/letter.doc", "l");
  dir.Write("set/noext", "n");
  Walk(dir / "set");
  EXPECT_EQ(scanner.scanned,
            (std::vector<std::string>{Walked("SET/letter.doc"), Walked("SET/SETUP.EXE")}));
  EXPECT_EQ(run.stats.filesScanned, 2);
  EXPECT_EQ(platform.text().find("README"), std::string::npos);
}

TEST_F(WalkTest, ATargetThatNamesNothingYieldsNoFilesAndNoError) {
  dir.MakeDir("dos/sub.com");
  Walk(dir / "missing");
  Walk(dir / "missing/*.com");
  Walk(dir / "dos/*.com");  // matches a directory only: no file, and no directory of that name
  Walk("A:");
  EXPECT_TRUE(scanner.scanned.empty());
  EXPECT_EQ(run.stats.ioErrors, 0);
  EXPECT_EQ(platform.text(), "");
}

TEST_F(WalkTest, UnlistableDirectoryGetsItsLineAndTheWalkGoesOn) {
  dir.Write("tree/locked/x.com", "x");
  dir.Write("tree/open/y.com", "y");
  faults.Fail(platform::Operation::kList, "/locked/", EACCES);
  Walk(dir / "tree");
  EXPECT_EQ(scanner.scanned, std::vector<std::string>{Walked("TREE/open/y.com")});
  EXPECT_EQ(run.stats.ioErrors, 1);
  EXPECT_NE(platform.transcript().find("<clr>" + Walked("TREE/locked/") +
                                       "<15> : I/O list error (13) \n<7>"),
            std::string::npos);
  EXPECT_NE(Report().find(" " + Walked("TREE/locked/") + " : I/O list error (13) \r\n"),
            std::string::npos);
}

TEST_F(WalkTest, UnlistableTargetIsAnErrorToo) {
  dir.MakeDir("locked");
  faults.Fail(platform::Operation::kList, "LOCKED/*.*", EIO);
  Walk(dir / "locked");
  EXPECT_EQ(run.stats.ioErrors, 1);
  EXPECT_NE(platform.text().find(Walked("LOCKED/") + " : I/O list error (5) \n"), std::string::npos);
}

// Names over 255 bytes are passed over whole; none is cut into the name of
// another entry.
TEST_F(WalkTest, OverlongNamesArePassedOverAndNeverCut) {
  const std::string deep = std::string(200, 'd');
  const std::string walkedDeep = "TREE/" + deep + "/";
  const std::size_t room = 255 - Walked(walkedDeep).size();
  ASSERT_GT(room, 5u);
  const std::string longName(room + 5, 'f');
  const std::string cutName = longName.substr(0, room);
  const std::string fullDirectory = longName.substr(0, room - 1) + "X";  // 255 bytes with it
  dir.Write("tree/" + deep + "/" + longName, "long");
  dir.Write("tree/" + deep + "/" + cutName, "cut");
  dir.Write("tree/" + deep + "/" + fullDirectory + "/inner.com", "inner");
  dir.Write("tree/" + deep + "/" + longName + "D/inner.com", "unreached");
  Walk(dir / "tree");

  EXPECT_EQ(scanner.scanned, std::vector<std::string>{Walked(walkedDeep + cutName)});
  EXPECT_EQ(run.stats.filesScanned, 1);
  // The long file, the long directory and the file below the 255-byte one.
  EXPECT_EQ(run.stats.ioErrors, 3);
  const std::string tooLong = " : I/O name too long \r\n";
  for (const std::string& skipped :
       {walkedDeep + longName, walkedDeep + longName + "D", walkedDeep + fullDirectory + "/inner.com"}) {
    EXPECT_NE(Report().find(" " + Walked(skipped) + tooLong), std::string::npos) << skipped;
  }
}

// Deletion follows the links of the target as the user named it, for a
// directory and for a mask alike.
TEST_F(WalkTest, DeletionFollowsTheLinksOfTheTargetItself) {
  dir.Write("real/a.com", "a");
  dir.Write("real/sub/b.com", "b");
  dir.Write("real/c.com", "c");
  std::filesystem::create_directory_symlink(dir / "real", dir / "alias");
  run.options.deleteInfected = true;
  scanner.Give("a.com", ": infected X");
  scanner.Give("b.com", ": infected X");
  Walk(dir / "alias");
  EXPECT_FALSE(dir.Exists("real/a.com"));
  EXPECT_FALSE(dir.Exists("real/sub/b.com"));

  scanner.Give("c.com", ": infected X");
  Walk(dir / "alias/*.com");
  EXPECT_FALSE(dir.Exists("real/c.com"));
  EXPECT_EQ(platform.text().find("delete I/O error"), std::string::npos);
}

// A directory below the target that turns into a link while one of its
// files is scanned leads deletion nowhere: below the target no link is
// followed, however deep the walk has gone.
TEST_F(WalkTest, DeletionFollowsNoLinkBelowTheTarget) {
  zorv::testing::TempFolder outside;
  dir.Write("tree/sub/bad.com", "bad");
  run.options.deleteInfected = true;
  scanner.Give("bad.com", ": infected X");
  bool swapped = false;
  scanner.duringScan = [&] {
    if (swapped) return;
    std::filesystem::rename(dir / "tree/sub", outside / "moved");
    std::filesystem::create_directory_symlink(outside / "moved", dir / "tree/sub");
    swapped = true;
  };
  Walk(dir / "tree");
  EXPECT_EQ(outside.Read("moved/bad.com"), "bad");
  const std::string failed = Walked("TREE/sub/bad.com") + " : delete I/O error \n";
  EXPECT_NE(platform.text().find(failed), std::string::npos);
}

TEST_F(WalkTest, AllDrivesWalksTheDrivesFromCOnwardsAfterTheirTypeLines) {
  dir.Write("root.com", "r");
  platform.SetLogicalDrives((1u << 0) | (1u << 2));  // A: and C:
  platform.SetDriveCategory('C', platform::DriveCategory::kLinuxExt2);
  ScanAllDrives(run, platform.LogicalDrives());
  EXPECT_EQ(scanner.scanned, (std::vector<std::string>{"C:/report.txt", "C:/root.com"}));
  EXPECT_EQ(platform.text().find("\nDrive Type : Linux Ext2\n"), 0u);
  EXPECT_EQ(platform.text().find("Drive Type", 2), std::string::npos);
  EXPECT_EQ(Report().find("Drive Type"), std::string::npos);
}

}  // namespace
}  // namespace zorv::app::testing
