// A walk as the user sees it: the order of the OK lines, masks, dot
// directories, the shortened display of long names, the kilobytes, and
// deletion of suspicious files.
#include <filesystem>

#include "e2e_fixture.h"

namespace zorv::e2e {
namespace {

using WalkRunTest = ScannerRun;

TEST_F(WalkRunTest, OkLinesFollowTheWalkOrder) {
  dir.Write("tree/b.com", std::string(1000, 'b'));
  dir.Write("tree/A.COM", std::string(500, 'a'));
  dir.Write("tree/sub/c.com", "c");
  dir.Write("tree/.git/hidden.com", "h");
  const auto result = Scan({dir / "tree", "/o"});
  ASSERT_EQ(result.exitCode, 0);
  const std::string ok = " : Ok!\n";
  const std::string expected = Walked("tree/A.COM") + ok + Walked("tree/b.com") + ok +
                               Walked("tree/sub/c.com") + ok;
  EXPECT_TRUE(Holds(result.out, expected)) << result.out;
  EXPECT_FALSE(Holds(result.out, "hidden.com"));
  EXPECT_TRUE(Holds(result.out, "Scanned files        : 3\nTotal scan (bytes)   : 2 K/bytes\n"));
}

TEST_F(WalkRunTest, MaskScansItsFolderOnlyWithoutRegardToCase) {
  dir.Write("dos/x.com", "x");
  dir.Write("dos/y.txt", "y");
  dir.Write("dos/sub/z.com", "z");
  const auto result = Scan({dir / "dos/*.COM", "/o"});
  EXPECT_TRUE(Holds(result.out, Walked("dos/x.com") + " : Ok!\n"));
  EXPECT_TRUE(Holds(result.out, "Scanned files        : 1\n"));
}

TEST_F(WalkRunTest, LongNamesAreShownShortened) {
  const std::string name = "ABCDEFGHIJ" + std::string(50, 'n');
  dir.Write("tree/" + name + ".com", "x");
  const auto result = Scan({dir / "tree", "/o"});
  EXPECT_TRUE(Holds(result.out, "/.../" + name.substr(0, 40) + "[...].com : Ok!\n")) << result.out;
}

TEST_F(WalkRunTest, ReadOnlySuspiciousFileIsDeletedWithDs) {
  dir.Write("tree/odd.vbs", kSuspiciousVbs);
  dir.SetMode("tree/odd.vbs", 0444);
  const auto result = Scan({dir / "tree", "/ds"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(dir.Exists("tree/odd.vbs"));
  const std::string name = Walked("tree/odd.vbs");
  EXPECT_TRUE(Holds(result.out, name + " : suspicion VBS.Virus\n" + name + " : file deleted! \n"));
}

// A link named as the target is followed for the scan, but only a regular
// file is ever deleted: the deletion fails and the link's file stays.
TEST_F(WalkRunTest, DeletionThatFailsIsShownAndTheFileStays) {
  dir.Write("real.vbs", kSuspiciousVbs);
  std::filesystem::create_symlink(dir / "real.vbs", dir / "link.vbs");
  const auto result = Scan({dir / "link.vbs", "/ds", "/r"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(dir.Exists("real.vbs"));
  EXPECT_TRUE(dir.Exists("link.vbs"));
  const std::string name = Walked("link.vbs");
  EXPECT_TRUE(Holds(result.out, name + " : delete I/O error \n")) << result.out;
  EXPECT_TRUE(Holds(dir.Read("report.txt"), " " + name + " : delete I/O error  \r\n"));
}

}  // namespace
}  // namespace zorv::e2e
