// The report file: created with its header only when missing, appended to
// otherwise, never re-created; every failure ends the run with a non-zero
// code and an existing report stays as it was.
#include <cerrno>
#include <cstdio>

#include "app/report.h"

#include "app_fixture.h"

namespace zorv::app::testing {
namespace {

constexpr const char* kHeader = "\"Zorv! Console\" ver: 3.00.220 \r\n\r\n";

class ReportTest : public OperationTest {
 protected:
  ReportTest() { run.options.report = true; }
  // Runs `body` over the run and returns its exit code.
  int Finish(const std::function<void()>& body) { return platform::RunToExit(body); }
};

TEST_F(ReportTest, NewReportStartsWithHeaderAndGetsLinesAndStamps) {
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

TEST_F(ReportTest, ExistingReportIsAppendedToWithoutHeader) {
  dir.Write("report.txt", "earlier run\r\n");
  OpenReport(run);
  WriteReportStamp(run, "Started at: ");
  EXPECT_EQ(Finish([&] { FinishRun(run, kExitNormal); }), 0);
  EXPECT_EQ(Report(), "earlier run\r\nStarted at:   21/12/2000 09:05:03 \r\n");
}

TEST_F(ReportTest, ReportOffWritesNothing) {
  run.options.report = false;
  WriteReportLine(run, "line");
  WriteReportStamp(run, "Started at: ");
  EXPECT_FALSE(dir.Exists("report.txt"));
}

TEST_F(ReportTest, ReadOnlyReportEndsTheRunWithItsErrorAndStaysAsItWas) {
  dir.Write("report.txt", "kept\r\n");
  dir.SetMode("report.txt", 0444);
  platform.QueueKeys("k");
  EXPECT_EQ(Finish([&] { OpenReport(run); }), EACCES);
  EXPECT_EQ(platform.text(), "\aError creating report file!  \nPress any key ...\n");
  EXPECT_EQ(run.lastKey, 'k');
  EXPECT_EQ(Report(), "kept\r\n");
}

TEST_F(ReportTest, FailuresToStartAReportEndTheRunWithTheirCode) {
  struct Case {
    platform::Operation op;
    int error;
  };
  for (const Case& c : {Case{platform::Operation::kCreate, ENOSPC},
                        Case{platform::Operation::kWrite, EIO}}) {
    SCOPED_TRACE(c.error);
    faults.ClearFaults();
    faults.Fail(c.op, "report.txt", c.error);
    EXPECT_EQ(Finish([&] { OpenReport(run); }), c.error);
    EXPECT_TRUE(InOrder(platform.text(), "Error creating report file!  ", "Press any key ..."));
    std::remove("report.txt");
  }
}

TEST_F(ReportTest, FailedWriteStopsTheReportAndEndsTheRunAfterTheStatistics) {
  dir.Write("report.txt", "");
  OpenReport(run);
  WriteReportLine(run, "first");
  faults.Fail(platform::Operation::kWrite, "report.txt", ENOSPC);
  WriteReportLine(run, "lost");
  faults.ClearFaults();
  WriteReportLine(run, "after the failure");
  EXPECT_EQ(Finish([&] { FinishRun(run, kExitNormal); }), ENOSPC);
  EXPECT_EQ(Report(), "first\r\n");
  EXPECT_NE(platform.text().find("Scanned files"), std::string::npos);
  EXPECT_EQ(platform.errors(), "Runtime error 28 at write report.txt\n");
}

TEST_F(ReportTest, FailedCloseEndsTheRunWithARuntimeError) {
  OpenReport(run);
  faults.Fail(platform::Operation::kClose, "report.txt", EIO);
  EXPECT_EQ(Finish([&] { FinishRun(run, kExitCancelled); }), EIO);
  EXPECT_NE(platform.text().find("Time                 : "), std::string::npos);
  EXPECT_EQ(platform.errors(), "Runtime error 5 at close report.txt\n");
}

}  // namespace
}  // namespace zorv::app::testing
