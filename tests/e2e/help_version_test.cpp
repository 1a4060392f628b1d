// "--help", "-h" and "--version" of the built program: the answer alone on
// standard output, exit code 0, no report and nothing scanned.
#include "e2e_fixture.h"

namespace zorv::e2e {
namespace {

using HelpVersionTest = ScannerRun;

TEST_F(HelpVersionTest, HelpIsTheUsageTextWithoutThePrompt) {
  for (const char* help : {"--help", "-h"}) {
    const auto result = Scan({help});
    EXPECT_EQ(result.exitCode, 0) << help;
    EXPECT_EQ(result.out,
              "\nUsage: \nZORVCL.EXE [Disk|Path|NetworkPatch|Filename] [/Options]\n"
              "Disk: A: - Z: or *: for all hard drive \n\nOptions:\n"
              " /all    - scan all files\n"
              " /ext    - scan only executable files (exe, com, dll, e.t.c.) \n"
              " /e      - delete infected files \n"
              " /h[1,2] - heuristic level (1 - default, 2 - maximum \"paranoidal\")\n"
              " /o      - write OK messages \n /r      - save report \n"
              " /vl     - Generate Virus List\n\n")
        << help;
    EXPECT_EQ(result.err, "") << help;
  }
}

TEST_F(HelpVersionTest, VersionIsOneLineWithTheSourceDate) {
  const auto result = Scan({"--version"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "zorvcl 3.00.220 (source " ZORV_EXPECTED_SOURCE_DATE ")\n");
  EXPECT_EQ(result.err, "");
}

// With another argument the word is a target and an option word as ever.
TEST_F(HelpVersionTest, WithAnotherArgumentItIsAnOrdinaryRun) {
  const auto result = Scan({"--help", "/r"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(Holds(result.out, "Scanned files        : 0\n"));
  EXPECT_TRUE(dir.Exists("report.txt"));
}

}  // namespace
}  // namespace zorv::e2e
