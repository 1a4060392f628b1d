// The report file: created with its header only when missing, appended to
// otherwise, never re-created; every failure ends the run with a non-zero
// code and an existing report stays as it was.
#include "app/report.h"

#include "app_fixture.h"

namespace zorv::app::testing {
namespace {

// Exercises the report over a memory-backed run, under every naming profile: open, write lines and
// stamps, then finish. Each test drives those calls in the order a run makes them and compares
// both the exit code and the exact bytes of the report. Faults are injected per operation and
// file, so a failing create, write or close can be told apart. Once a write has failed, later
// lines are dropped and the error replaces the exit code that FinishRun was given.
constexpr const char* kHeader = "\"Zorv! Console\" ver: 3.00.220 \r\n\r\n";

class ReportTest : public UnderEachProfile<OperationTest> {
 protected:
  // With this option off the write calls leave no file at all, so the tests need it on before they
  // open the report.
  ReportTest() { run.options.report = true; }
  // Runs `body` over the run and returns its exit code.
  int Finish(const std::function<void()>& body) { return platform::RunToExit(body); }
};

TEST_P(ReportTest, NewReportStartsWithHeaderAndGetsLinesAndStamps) {
  // The stamp puts the day first and pads with zeros: month 3, day 5 becomes 05/03/2000.
  platform.SetNow({2000, 3, 5, 7, 8, 9, 0});
  OpenReport(run);
  WriteReportLine(run, "Virus: 3  Update: x [y]");
  WriteReportLine(run, "");
  WriteReportStamp(run, "Zorv! stoped at: ");
  EXPECT_EQ(Finish([&] { FinishRun(run, kExitNormal); }), 0);
  EXPECT_EQ(Report(), std::string(kHeader) +
                          "Virus: 3  Update: x [y]\r\n"
                          "\r\n"
                          "Zorv! stoped at:   05/03/2000 07:08:09 \r\n");
}

TEST_P(ReportTest, ExistingReportIsAppendedToWithoutHeader) {
  platform.AddFile(kReportName, "earlier run\r\n");
  OpenReport(run);
  WriteReportStamp(run, "Started at: ");
  EXPECT_EQ(Finish([&] { FinishRun(run, kExitNormal); }), 0);
  EXPECT_EQ(Report(), "earlier run\r\nStarted at:   21/12/2000 09:05:03 \r\n");
}

TEST_P(ReportTest, ReportOffWritesNothing) {
  run.options.report = false;
  WriteReportLine(run, "line");
  WriteReportStamp(run, "Started at: ");
  EXPECT_FALSE(platform.Exists(kReportName));
}

TEST_P(ReportTest, ReadOnlyReportEndsTheRunWithItsErrorAndStaysAsItWas) {
  platform.AddFile(kReportName, "kept\r\n", platform::kAttrReadOnly | platform::kAttrArchive);
  // Answers the "Press any key" prompt; the key must be queued before the open fails, and it ends
  // up in run.lastKey.
  platform.QueueKeys("k");
  EXPECT_EQ(Finish([&] { OpenReport(run); }), memory_error::kAccessDenied);
  EXPECT_EQ(platform.text(), "\aError creating report file!  \nPress any key ...\n");
  EXPECT_EQ(run.lastKey, 'k');
  EXPECT_EQ(Report(), "kept\r\n");
}

TEST_P(ReportTest, FailuresToStartAReportEndTheRunWithTheirCode) {
  struct Case {
    platform::Operation op;
    int error;
  };
  for (const Case& c : {Case{platform::Operation::kCreate, memory_error::kNoSpace},
                        Case{platform::Operation::kWrite, memory_error::kIoError}}) {
    SCOPED_TRACE(c.error);
    // Drops the fault of the previous case, so that only this case's operation fails.
    faults.ClearFaults();
    faults.Fail(c.op, kReportName, c.error);
    EXPECT_EQ(Finish([&] { OpenReport(run); }), c.error);
    EXPECT_TRUE(InOrder(platform.text(), "Error creating report file!  ", "Press any key ..."));
    // The next case starts without a report again.
    static_cast<void>(platform.RemoveFile(kReportName, std::string_view::npos));
  }
}

TEST_P(ReportTest, FailedWriteStopsTheReportAndEndsTheRunAfterTheStatistics) {
  // An existing file, even an empty one, gets no header, so "first" is the whole content before
  // the fault is set.
  platform.AddFile(kReportName, "");
  OpenReport(run);
  WriteReportLine(run, "first");
  faults.Fail(platform::Operation::kWrite, kReportName, memory_error::kNoSpace);
  WriteReportLine(run, "lost");
  // With the fault gone, the missing third line can only come from the report having been stopped
  // by the earlier failure.
  faults.ClearFaults();
  WriteReportLine(run, "after the failure");
  EXPECT_EQ(Finish([&] { FinishRun(run, kExitNormal); }), memory_error::kNoSpace);
  EXPECT_EQ(Report(), "first\r\n");
  EXPECT_NE(platform.text().find("Scanned files"), std::string::npos);
  EXPECT_EQ(platform.errors(),
            "Runtime error " + std::to_string(memory_error::kNoSpace) + " at write report.txt\n");
}

TEST_P(ReportTest, FailedCloseEndsTheRunWithARuntimeError) {
  OpenReport(run);
  // Set after the open, so that creating the report and writing its header succeed and only the
  // close inside FinishRun fails.
  faults.Fail(platform::Operation::kClose, kReportName, memory_error::kIoError);
  EXPECT_EQ(Finish([&] { FinishRun(run, kExitCancelled); }), memory_error::kIoError);
  EXPECT_NE(platform.text().find("Time                 : "), std::string::npos);
  EXPECT_EQ(platform.errors(),
            "Runtime error " + std::to_string(memory_error::kIoError) + " at close report.txt\n");
}

INSTANTIATE_TEST_SUITE_P(NamingProfiles, ReportTest, kEachProfile, ProfileName);

}  // namespace
}  // namespace zorv::app::testing
