// A report.txt that is a symbolic link is never written through: the run
// ends with the report's failure message and the system's error number, and
// the file the link points at stays as it was.
#include <cerrno>
#include <filesystem>

#include "e2e_fixture.h"

namespace zorv::e2e {
namespace {

using ReportLinkTest = ScannerRun;

TEST_F(ReportLinkTest, LinkNamedReportIsRefusedAndItsTargetStaysAsItWas) {
  const std::string old = "someone else's file\n";
  struct Case {
    const char* label;
    std::string target;
  };
  for (const Case& c : {Case{"to an existing file", dir / "victim.txt"},
                        Case{"to a missing file", dir / "absent.txt"}}) {
    SCOPED_TRACE(c.label);
    dir.Write("victim.txt", old);
    std::filesystem::remove(dir / "report.txt");
    std::filesystem::create_symlink(c.target, dir / "report.txt");
    dir.Write("tree/odd.vbs", kSuspiciousVbs);
    const auto result = Scan({"tree", "/r"}, "k");
    EXPECT_EQ(result.exitCode, ELOOP);
    EXPECT_EQ(result.out, "\aError creating report file!  \nPress any key ...\n");
    EXPECT_EQ(dir.Read("victim.txt"), old);
    EXPECT_FALSE(dir.Exists("absent.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "report.txt"));
  }
}

}  // namespace
}  // namespace zorv::e2e
