// A run as an unprivileged user, where permissions bind: an unreadable file,
// an unlistable directory and an undeletable file are reported and counted,
// and the walk goes on.
#include "e2e_fixture.h"

namespace zorv::e2e {
namespace {

using UnprivilegedTest = ScannerRun;

TEST_F(UnprivilegedTest, UnreadableAndUnlistableAreIoErrors) {
  if (const std::string why = WhyNoUnprivilegedRun(dir.path()); !why.empty()) GTEST_SKIP() << why;
  dir.SetMode("", 0755);
  dir.Write("tree/a-unreadable.com", "secret");
  dir.SetMode("tree/a-unreadable.com", 0);
  dir.Write("tree/b-readable.com", "open");
  dir.Write("tree/locked/inside.com", "x");
  dir.SetMode("tree/locked", 0);
  dir.Write("tree/kept/odd.vbs", kSuspiciousVbs);  // its folder is root's

  std::vector<std::string> command = kAsNobody;
  command.insert(command.end(), {zorv::testing::ZorvclPath(), dir / "tree", "/ds"});
  const auto result = zorv::testing::RunProcess(command, dir.path(), "", kTimeout);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Holds(result.out, Walked("tree/a-unreadable.com") + " : I/O open error (13) \n"))
      << result.out;
  EXPECT_TRUE(Holds(result.out, Walked("tree/locked/") + " : I/O list error (13) \n"));
  EXPECT_TRUE(Holds(result.out, Walked("tree/kept/odd.vbs") + " : delete I/O error \n"));
  EXPECT_TRUE(dir.Exists("tree/kept/odd.vbs"));
  EXPECT_TRUE(Holds(result.out,
                    "Scanned files        : 3\n"
                    "Total scan (bytes)   : 0 K/bytes\n"
                    "I/O error(s)         : 2\n"));
}

}  // namespace
}  // namespace zorv::e2e
