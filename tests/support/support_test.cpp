// The helpers other tests stand on: input reaches the program, outputs and
// exit codes come back apart, a hanging program is stopped, and a folder
// with locked content is still removed.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace zorv::testing {
namespace {

TEST(RunProcessTest, FeedsInputAndSeparatesOutputs) {
  TempFolder dir;
  // The pwd output shows the working directory, and cat ends only once its input is closed, so
  // this also checks that the pipe is shut after "keys".
  const ProcessResult result =
      RunProcess({"sh", "-c", "pwd; cat; echo oops >&2; exit 7"}, dir.path(), "keys");
  EXPECT_EQ(result.out, dir.path() + "\nkeys");
  EXPECT_EQ(result.err, "oops\n");
  EXPECT_EQ(result.exitCode, 7);
  EXPECT_FALSE(result.timedOut);
}

TEST(RunProcessTest, ClosedInputIsClosedForTheProgram) {
  TempFolder dir;
  const ProcessResult result = RunProcess(
      {"sh", "-c", "if [ -e /proc/self/fd/0 ]; then echo open; else echo closed; fi"}, dir.path());
  EXPECT_EQ(result.out, "closed\n");
}

TEST(RunProcessTest, StopsAProgramThatOutlivesItsTimeout) {
  TempFolder dir;
  // The empty string is not the same as no input: the program gets an open pipe that is at its
  // end.
  const ProcessResult result = RunProcess({"sleep", "30"}, dir.path(), "", std::chrono::seconds(1));
  EXPECT_TRUE(result.timedOut);
  EXPECT_EQ(result.signal, SIGKILL);
}

TEST(RunProcessTest, AProgramThatCannotStartExitsWith127) {
  TempFolder dir;
  // The child itself exits with 127 when exec fails, as a shell does for an unknown command.
  EXPECT_EQ(RunProcess({"/nonexistent/program"}, dir.path()).exitCode, 127);
}

TEST(TempFolderTest, RemovesLockedContentButNotLinkTargets) {
  TempFolder outside;
  const std::string kept = outside.Write("kept.txt", "stay");
  // Kept outside the block, because the checks must run after the folder's destructor.
  std::string removed;
  {
    TempFolder dir;
    removed = dir.path();
    dir.Write("locked/deep/file.txt", "x");
    // The file's mode is set first: with mode 0 on "deep", an ordinary user can no longer reach
    // it.
    dir.SetMode("locked/deep/file.txt", 0444);
    dir.SetMode("locked/deep", 0);
    dir.SetMode("locked", 0500);
    std::filesystem::create_directory_symlink(outside.path(), dir / "link");
    EXPECT_EQ(dir.Read("link/kept.txt"), "stay");
  }
  EXPECT_FALSE(std::filesystem::exists(removed));
  EXPECT_TRUE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace zorv::testing
