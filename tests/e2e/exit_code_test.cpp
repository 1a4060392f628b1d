// How a run ends: 0 after a target, 3 on a confirmed cancel, 4 without
// arguments; the statistics come on every path.
#include "e2e_fixture.h"

namespace zorv::e2e {
namespace {

using ExitCodeTest = ScannerRun;

TEST_F(ExitCodeTest, NamedTargetEndsWith0) {
  dir.Write("tree/a.com", "a");
  const auto result = Scan({dir / "tree"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Holds(result.out, "Scanned files        : 1\n"));
  EXPECT_EQ(result.err, "");
}

TEST_F(ExitCodeTest, TargetThatNamesNothingEndsWith0AndZeroCounts) {
  const auto result = Scan({dir / "missing"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(Holds(result.out, "Scanned files        : 0\nTotal scan (bytes)   : 0 K/bytes\n"));
  EXPECT_FALSE(Holds(result.out, "I/O"));
}

// Without input no key ever comes: the prompt reads Esc, so such a run
// never scans every drive.
TEST_F(ExitCodeTest, NoArgumentsWithoutInputEndsAtThePromptWith4) {
  for (const auto& input : {std::optional<std::string>(""), std::optional<std::string>()}) {
    const auto result = Scan({}, input);
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_TRUE(Holds(result.out, "Press \"Enter\" to scan all drive(s), or press \"Esc\" to exit\n"));
    EXPECT_TRUE(Holds(result.out, "Scanned files        : 0\n"));
    EXPECT_FALSE(Holds(result.out, "Drive Type"));
  }
}

// An empty argument is no target: it must not walk the root.
TEST_F(ExitCodeTest, EmptyArgumentIsNoArgument) {
  const auto result = Scan({""});
  EXPECT_EQ(result.exitCode, 4);
  EXPECT_TRUE(Holds(result.out, "Scanned files        : 0\n"));
}

TEST_F(ExitCodeTest, EscAndYesCancelBeforeTheTargetWith3) {
  dir.Write("tree/a.com", "a");
  const auto result = Scan({dir / "tree"}, "\x1by");
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_TRUE(Holds(result.out, "Cancel scan process? (Yes/No):  y"));
  EXPECT_FALSE(Holds(result.out, Walked("tree/a.com")));
}

TEST_F(ExitCodeTest, EscAndNoGoOnWith0) {
  dir.Write("tree/a.com", "a");
  dir.Write("tree/b.com", "b");
  const auto result = Scan({dir / "tree"}, "\x1bn");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(Holds(result.out, "Cancel scan process? (Yes/No):  n"));
  EXPECT_TRUE(Holds(result.out, "Scanned files        : 2\n"));
}

}  // namespace
}  // namespace zorv::e2e
