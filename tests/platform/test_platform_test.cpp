/*
 * Exercises a scripted platform whose console, keys, clock and drives live in memory while its
 * drive C: maps to a TempTree on disk, and then a fault wrapper placed over it. The first tests
 * script an input and compare what the platform recorded or returned. The fixture tests set rules
 * on the wrapper, call through it, and look at the inner platform or the disk to see whether a
 * refused call got that far.
 */
#include "platform/testing/test_platform.h"

#include <cerrno>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/testing/fault_platform.h"
#include "temp_tree.h"

namespace zorv::platform {
namespace {

using testing::Collect;
using testing::Names;
using testing::TempTree;

TEST(TestPlatform, CapturesTextTranscriptAndErrors) {
  TempTree tree;
  TestPlatform p(tree.path());
  p.SetTitle("Zorv! 3.00.220 ");
  p.SetTextColor(15);
  p.SetBackgroundColor(4);
  p.Write("\xDB<15>");
  p.SetBackgroundColor(0);
  p.EndLine();
  p.Write("name\r");
  p.ClearToEndOfLine();
  p.Write("dots...");
  p.WriteErrorLine("Runtime error 2 at open zorv.avb");

  // The plain text drops titles, colors and the clear request. The last line end was not written
  // by the test: "dots..." left the line open, so WriteErrorLine closed it first.
  EXPECT_EQ(p.text(), "\xDB<15>\nname\rdots...\n");
  // A written "<" is doubled so that it cannot be taken for a marker: SetTextColor(15) gives
  // "<15>", while the written text "<15>" gives "<<15>".
  EXPECT_EQ(p.transcript(),
            "<title:Zorv! 3.00.220 ><15><bg4>\xDB<<15><bg0>\nname\r<clr>dots...\n");
  EXPECT_EQ(p.errors(), "Runtime error 2 at open zorv.avb\n");
}

TEST(TestPlatform, StartsAnErrorLineFreshOnlyWhenTheLineIsOpen) {
  TempTree tree;
  TestPlatform p(tree.path());
  p.Write("progress\r");
  p.WriteErrorLine("one");
  p.Write("\a");
  p.WriteErrorLine("two");
  // Neither error line added a line end here: after a carriage return the line counts as not open,
  // and the bell does not open it.
  EXPECT_EQ(p.text(), "progress\r\a");
  EXPECT_EQ(p.errors(), "one\ntwo\n");
}

TEST(TestPlatform, PlaysQueuedKeysThenActsAsClosedInput) {
  TempTree tree;
  TestPlatform p(tree.path());
  // The hex escape ends before "y", which is no hex digit, so this queues two keys, 27 and "y".
  p.QueueKeys("\x1by");
  EXPECT_TRUE(p.KeyWaiting());
  EXPECT_EQ(p.ReadKey(), 27);
  EXPECT_EQ(p.keysLeft(), 1u);
  EXPECT_EQ(p.ReadKey(), 'y');
  EXPECT_FALSE(p.KeyWaiting());
  // With the queue empty, ReadKey returns Esc at once instead of waiting.
  EXPECT_EQ(p.ReadKey(), kKeyEsc);
}

TEST(TestPlatform, SleepAdvancesTheScriptedClockAcrossTheCalendar) {
  TempTree tree;
  TestPlatform p(tree.path());
  // 2000 is a leap year, so 29 February is valid. Adding 2000 ms to 23:59:58.500 gives 1 March
  // 00:00:00.500, and 250 ms more gives .750.
  p.SetNow(LocalTime{2000, 2, 29, 23, 59, 58, 500});
  p.Sleep(2000);
  p.Sleep(250);
  const LocalTime t = p.Now();
  EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond}),
            (std::vector<int>{2000, 3, 1, 0, 0, 0, 750}));
  EXPECT_EQ(p.sleeps(), (std::vector<int>{2000, 250}));
}

TEST(TestPlatform, ExitEndsTheBodyWithItsCode) {
  TempTree tree;
  TestPlatform p(tree.path());
  bool after = false;
  EXPECT_EQ(RunToExit([&] {
              // Exit must not return to its caller, or the next line would set after.
              p.Exit(3);
              after = true;
            }),
            3);
  EXPECT_FALSE(after);
  // A body that ends without calling Exit is an error, so a missing exit cannot pass for some
  // code.
  EXPECT_THROW(RunToExit([] {}), std::logic_error);
}

TEST(TestPlatform, ScriptsArgumentsAndDrives) {
  TempTree tree;
  TestPlatform p(tree.path());
  p.SetArguments({"C:\\ZORVCL.EXE", "c:\\Work", std::string(300, 'x')});
  EXPECT_EQ(p.Arguments(), (std::vector<std::string>{"C:\\ZORVCL.EXE", "c:\\Work", std::string(300, 'x')}));
  // Bit 0 stands for A, so 1 << 2 is C, the sole drive at the start; 1 << 3 below adds D.
  EXPECT_EQ(p.LogicalDrives(), 1u << 2);
  p.SetLogicalDrives((1u << 2) | (1u << 3));
  p.SetDriveCategory('C', DriveCategory::kLinuxExt2);
  EXPECT_EQ(p.DriveCategoryOf('C'), DriveCategory::kLinuxExt2);
  // D is in the drive mask but was given no category, so it is unknown; E is not in the mask, so
  // it is invalid.
  EXPECT_EQ(p.DriveCategoryOf('D'), DriveCategory::kUnknown);
  EXPECT_EQ(p.DriveCategoryOf('E'), DriveCategory::kInvalid);
  EXPECT_EQ(p.Separators(), "/\\:");
  EXPECT_EQ(p.DirectorySeparator(), '/');
  p.RemoveOnInterrupt("$zorv$.$$$");
  EXPECT_EQ(p.removeOnInterrupt(), "$zorv$.$$$");
}

TEST(TestPlatform, WorksOnRealFilesUnderDriveC) {
  TempTree tree;
  tree.MakeDir("Work");
  tree.File("Work/Love.vbs", "x");
  TestPlatform p(tree.path());
  p.SetArguments({"C:\\ZORVCL.EXE", "c:\\work"});
  // The search spells the folder in capitals, yet finds "Work" and returns the file name as it is
  // spelled on disk.
  EXPECT_EQ(Names(Collect(p.FindFirst("C:\\WORK\\*.*", nullptr))),
            (std::vector<std::string>{".", "..", "Love.vbs"}));
  Status status;
  EXPECT_NE(p.OpenExisting("C:\\WORK\\Love.vbs", Access::kRead, Share::kReadWrite, &status), nullptr);
  EXPECT_TRUE(p.RemoveFile("C:\\WORK\\Love.vbs", 8).ok());
  EXPECT_FALSE(tree.Exists("Work/Love.vbs"));
}

class FaultPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.File("good.com", "good");
    tree.File("bad.com", "bad");
  }
  // Members are built in this order and destroyed in reverse, so the tree outlives the platform
  // rooted in it, and that platform outlives its wrapper.
  TempTree tree;
  TestPlatform inner{tree.path()};
  FaultPlatform faults{inner};
};

TEST_F(FaultPlatformTest, FailsOpenCreateAppendListDeleteAndAttributesByName) {
  // A rule pairs an operation with a piece of the path: "bad" matches C:\bad.com, and "report" can
  // carry one error for creating and another for appending.
  faults.Fail(Operation::kOpen, "bad", EACCES);
  faults.Fail(Operation::kCreate, "report", ENOSPC);
  faults.Fail(Operation::kAppend, "report", EROFS);
  faults.Fail(Operation::kList, "SUB", EACCES);
  faults.Fail(Operation::kDelete, "good", EPERM);
  faults.Fail(Operation::kSetAttributes, "good", EIO);

  Status status;
  EXPECT_EQ(faults.OpenExisting("C:\\bad.com", Access::kRead, Share::kReadWrite, &status), nullptr);
  EXPECT_EQ(status.code, EACCES);
  EXPECT_NE(faults.OpenExisting("C:\\good.com", Access::kRead, Share::kReadWrite, &status), nullptr);
  EXPECT_EQ(faults.Create("C:\\report.txt", &status), nullptr);
  EXPECT_EQ(status.code, ENOSPC);
  // CreateNew falls under the kCreate rule too.
  EXPECT_EQ(faults.CreateNew("C:\\report.txt", &status), nullptr);
  EXPECT_EQ(status.code, ENOSPC);
  EXPECT_EQ(faults.OpenAppend("C:\\report.txt", &status), nullptr);
  EXPECT_EQ(status.code, EROFS);
  // The refused calls left no file behind, so the rule acts before the disk is touched.
  EXPECT_FALSE(tree.Exists("report.txt"));
  EXPECT_EQ(faults.FindFirst("C:\\SUB\\*.*", &status), nullptr);
  EXPECT_EQ(status.code, EACCES);
  EXPECT_NE(faults.FindFirst("C:\\*.*", &status), nullptr);
  EXPECT_EQ(faults.RemoveFile("C:\\good.com", 3).code, EPERM);
  EXPECT_EQ(faults.SetAttributes("C:\\good.com", kAttrArchive).code, EIO);
  EXPECT_EQ(faults.SetAttributesInTree("C:\\good.com", kAttrArchive, 3).code, EIO);
  EXPECT_TRUE(tree.Exists("good.com"));
  EXPECT_TRUE(faults.RemoveFile("C:\\bad.com", 3).ok());
}

TEST_F(FaultPlatformTest, FailsReadWriteAndCloseOfFilesOpenedThroughIt) {
  // A read rule does not stop the open; the error first appears at Read.
  faults.Fail(Operation::kRead, "bad", EIO);
  faults.Fail(Operation::kWrite, "report", ENOSPC);
  faults.Fail(Operation::kClose, "report", EIO);

  Status status;
  auto bad = faults.OpenExisting("C:\\bad.com", Access::kRead, Share::kReadWrite, &status);
  ASSERT_NE(bad, nullptr);
  char buffer[8];
  // Starting at 99 proves that the failing call itself sets the count to 0.
  std::size_t got = 99;
  EXPECT_EQ(bad->Read(buffer, sizeof buffer, &got).code, EIO);
  EXPECT_EQ(got, 0u);
  auto good = faults.OpenExisting("C:\\good.com", Access::kRead, Share::kReadWrite, &status);
  ASSERT_TRUE(good->Read(buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "good");

  auto report = faults.Create("C:\\report.txt", &status);
  ASSERT_NE(report, nullptr);
  std::size_t written = 99;
  EXPECT_EQ(report->Write("line", 4, &written).code, ENOSPC);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(report->Close().code, EIO);
  // Create went through and made the file, but the refused write put nothing in it.
  EXPECT_EQ(tree.Read("report.txt"), "");
}

TEST_F(FaultPlatformTest, ForwardsEverythingElse) {
  inner.QueueKeys("k");
  faults.Write("text");
  faults.SetTextColor(14);
  EXPECT_EQ(inner.transcript(), "text<14>");
  EXPECT_TRUE(faults.KeyWaiting());
  EXPECT_EQ(faults.ReadKey(), 'k');
  EXPECT_EQ(RunToExit([&] { faults.Exit(25); }), 25);
}

}  // namespace
}  // namespace zorv::platform
