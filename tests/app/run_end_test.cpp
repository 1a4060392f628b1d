// The end of a run: the corrupted-base lines, run-time errors, and the
// forced deletion that the walk and the base loader share.
#include <cerrno>

#include "app/run_services.h"
#include "app_fixture.h"

namespace zorv::app::testing {
namespace {

using RunEndTest = OperationTest;

TEST_F(RunEndTest, CorruptedBaseEndsWithItsTwoLinesAfterTheStatistics) {
  const std::uint8_t bytes[98] = {};
  run.virusBase.Append(bytes, sizeof bytes);
  EXPECT_EQ(platform::RunToExit([&] { FinishRun(run, kExitBaseCorrupted); }), 25);
  EXPECT_TRUE(InOrder(platform.text(), "Time                 : ",
                      "\nFile ZORV.AVB is corrupted!\nUpdate or restore you antivirus base!\n"));
  EXPECT_EQ(run.virusBase.size(), 0u);
}

TEST_F(RunEndTest, OtherCodesEndAfterTheStatisticsAlone) {
  EXPECT_EQ(platform::RunToExit([&] { FinishRun(run, kExitNoArguments); }), 4);
  EXPECT_EQ(platform.text().find("corrupted"), std::string::npos);
  EXPECT_TRUE(platform.text().ends_with("Time                 : 09:05:03\n"));
}

TEST_F(RunEndTest, RuntimeErrorNamesOperationAndFileAndExitsWithTheCode) {
  platform.Write(" Virus database loading...");
  EXPECT_EQ(platform::RunToExit([&] { RuntimeError(run, 2, "open", "zorv.avb"); }), 2);
  EXPECT_EQ(platform.errors(), "Runtime error 2 at open zorv.avb\n");
  EXPECT_EQ(platform.text(), " Virus database loading...\n");
}

TEST_F(RunEndTest, ForcedDeletionClearsReadOnlyFirst) {
  dir.Write("locked.com", "x");
  dir.SetMode("locked.com", 0444);
  EXPECT_EQ(DeleteFileForced(run, dir / "locked.com", dir.path().size()), 0);
  EXPECT_FALSE(dir.Exists("locked.com"));
}

TEST_F(RunEndTest, ForcedDeletionReturnsTheErrorOfTheDelete) {
  EXPECT_EQ(DeleteFileForced(run, dir / "missing.com", dir.path().size()), ENOENT);

  dir.Write("kept.com", "x");
  faults.Fail(platform::Operation::kDelete, "kept.com", EROFS);
  EXPECT_EQ(DeleteFileForced(run, dir / "kept.com", dir.path().size()), EROFS);
  EXPECT_TRUE(dir.Exists("kept.com"));
}

TEST_F(RunEndTest, ForcedDeletionIgnoresAFailureToSetAttributes) {
  dir.Write("plain.com", "x");
  faults.Fail(platform::Operation::kSetAttributes, "plain.com", EPERM);
  EXPECT_EQ(DeleteFileForced(run, dir / "plain.com", dir.path().size()), 0);
  EXPECT_FALSE(dir.Exists("plain.com"));
}

}  // namespace
}  // namespace zorv::app::testing
