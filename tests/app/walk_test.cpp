// The walk: files before subdirectories, masks and single files without
// recursion, dot-directories skipped, the executables-only file set, and the
// lines for what cannot be listed or named. The cases about links are in
// posix/walk_test.cpp.
#include "app/walk.h"

#include "app_fixture.h"

namespace zorv::app::testing {
namespace {

class WalkTest : public UnderEachProfile<OperationTest> {
 protected:
  WalkTest() { StartReport(); }
  // Walks `target` as a run does (as the platform spells it: the memory
  // backend upper-cases it) and returns every name the scanner has been
  // given so far.
  const Names& Walk(const std::string& target) {
    WalkPath(run, run.platform.tree().HostSpelling(target));
    return scanner.scanned;
  }
};

TEST_P(WalkTest, FilesComeBeforeSubdirectoriesAndDotDirectoriesAreSkipped) {
  File("tree/B.EXE", "bb");
  File("tree/a.exe", "a");
  File("tree/.hidden.exe", "hhhh");
  File("tree/SUB/C.EXE", "ccc");
  File("tree/SUB/deeper/d.com", "d");
  File("tree/.cache/never.exe", "n");
  File("tree/zz/e.com", "e");
  EXPECT_EQ(Walk(Path("tree")),
            (Names{Path("TREE/.hidden.exe"), Path("TREE/a.exe"), Path("TREE/B.EXE"),
                   Path("TREE/SUB/C.EXE"), Path("TREE/SUB/deeper/d.com"), Path("TREE/zz/e.com")}));
  EXPECT_EQ(run.stats.filesScanned, 6);
  EXPECT_EQ(run.stats.bytesScanned, 12);
}

TEST_P(WalkTest, ATargetEndingWithASeparatorGetsNoSecondOne) {
  File("tree/x.com", "x");
  EXPECT_EQ(Walk(Path("tree/")), Names{Path("TREE/x.com")});
}

TEST_P(WalkTest, MaskHandlesItsDirectoryOnly) {
  File("dos/x.com", "x");
  File("dos/Y.COM", "y");
  File("dos/z.txt", "z");
  File("dos/sub/w.com", "w");
  EXPECT_EQ(Walk(Path("dos/*.com")), (Names{Path("DOS/x.com"), Path("DOS/Y.COM")}));
}

TEST_P(WalkTest, SingleHiddenFileIsHandledAlone) {
  File("one/.secret", "s");
  File("one/other", "o");
  EXPECT_EQ(Walk(Path("one/.secret")), Names{Path("ONE/.secret")});
  EXPECT_EQ(run.stats.filesScanned, 1);
}

TEST_P(WalkTest, ExecutablesOnlySkipsOtherFilesUnseenAndUncounted) {
  run.options.allFiles = false;
  File("set/README.TXT", "r");
  File("set/SETUP.EXE", "s");
  File("set/letter.doc", "l");
  File("set/noext", "n");
  EXPECT_EQ(Walk(Path("set")), (Names{Path("SET/letter.doc"), Path("SET/SETUP.EXE")}));
  EXPECT_EQ(run.stats.filesScanned, 2);
  EXPECT_EQ(platform.text().find("README"), std::string::npos);
}

TEST_P(WalkTest, ATargetThatNamesNothingYieldsNoFilesAndNoError) {
  platform.AddDirectory(Path("dos/sub.com"));
  Walk(Path("missing"));
  Walk(Path("missing/*.com"));
  Walk(Path("dos/*.com"));  // matches a directory only: no file, and no directory of that name
  Walk("A:");
  EXPECT_TRUE(scanner.scanned.empty());
  EXPECT_EQ(run.stats.ioErrors, 0);
  EXPECT_EQ(platform.text(), "");
}

TEST_P(WalkTest, UnlistableDirectoryGetsItsLineAndTheWalkGoesOn) {
  File("tree/locked/x.com", "x");
  File("tree/open/y.com", "y");
  faults.Fail(platform::Operation::kList, Native("/locked/"), memory_error::kAccessDenied);
  EXPECT_EQ(Walk(Path("tree")), Names{Path("TREE/open/y.com")});
  EXPECT_EQ(run.stats.ioErrors, 1);
  const std::string locked = Path("TREE/locked/");
  const std::string problem = " : I/O list error (" + std::to_string(memory_error::kAccessDenied) + ") ";
  EXPECT_NE(platform.transcript().find("<clr>" + locked + "<15>" + problem + "\n<7>"), std::string::npos);
  EXPECT_NE(Report().find(" " + locked + problem + "\r\n"), std::string::npos);
}

TEST_P(WalkTest, UnlistableTargetIsAnErrorToo) {
  platform.AddDirectory(Path("locked"));
  faults.Fail(platform::Operation::kList, Native("LOCKED/*.*"), memory_error::kIoError);
  Walk(Path("locked"));
  EXPECT_EQ(run.stats.ioErrors, 1);
  EXPECT_NE(platform.text().find(Path("LOCKED/") + " : I/O list error (" +
                                 std::to_string(memory_error::kIoError) + ") \n"),
            std::string::npos);
}

// Names over 255 bytes are passed over whole; none is cut into the name of
// another entry.
TEST_P(WalkTest, OverlongNamesArePassedOverAndNeverCut) {
  const std::string deep = std::string(200, 'd');
  const std::string walkedDeep = "TREE/" + deep + "/";
  const std::size_t room = 255 - Path(walkedDeep).size();
  ASSERT_GT(room, 5u);
  const std::string longName(room + 5, 'f');
  const std::string cutName = longName.substr(0, room);
  const std::string fullDirectory = longName.substr(0, room - 1) + "X";  // 255 bytes with it
  File("tree/" + deep + "/" + longName, "long");
  File("tree/" + deep + "/" + cutName, "cut");
  File("tree/" + deep + "/" + fullDirectory + "/inner.com", "inner");
  File("tree/" + deep + "/" + longName + "D/inner.com", "unreached");

  EXPECT_EQ(Walk(Path("tree")), Names{Path(walkedDeep + cutName)});
  EXPECT_EQ(run.stats.filesScanned, 1);
  // The long file, the long directory and the file below the 255-byte one.
  EXPECT_EQ(run.stats.ioErrors, 3);
  const std::string tooLong = " : I/O name too long \r\n";
  for (const std::string& skipped :
       {walkedDeep + longName, walkedDeep + longName + "D", walkedDeep + fullDirectory + "/inner.com"}) {
    EXPECT_NE(Report().find(" " + Path(skipped) + tooLong), std::string::npos) << skipped;
  }
}

TEST_P(WalkTest, AllDrivesWalksTheDrivesFromCOnwardsAfterTheirTypeLines) {
  File("root.com", "r");
  platform.SetLogicalDrives((1u << 0) | (1u << 2));  // A: and C:
  platform.SetDriveCategory('C', platform::DriveCategory::kLinuxExt2);
  ScanAllDrives(run, platform.tree().LogicalDrives());
  EXPECT_EQ(scanner.scanned, (Names{Path(kReportName), Path("root.com")}));
  EXPECT_EQ(platform.text().find("\nDrive Type : Linux Ext2\n"), 0u);
  EXPECT_EQ(platform.text().find("Drive Type", 2), std::string::npos);
  EXPECT_EQ(Report().find("Drive Type"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(NamingProfiles, WalkTest, kEachProfile, ProfileName);

}  // namespace
}  // namespace zorv::app::testing
