// The report file: created with its header only when missing, appended to
// otherwise, never re-created; every failure ends the run with a non-zero
// code and an existing report stays as it was; a failed write ends the run
// where it happens and leaves the report ending with a whole line.
#include "app/report.h"

#include "app/file_outcome.h"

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

TEST_P(ReportTest, FailuresToStartAReportEndTheRunWithTheirCodeAndLeaveNoReport) {
  struct Case {
    const char* label;
    platform::Operation op;  // the operation that fails, or kWrite for a file size limit
    int error;
  };
  for (const Case& c :
       {Case{"create", platform::Operation::kCreate, memory_error::kNoSpace},
        Case{"open", platform::Operation::kAppend, memory_error::kIoError},
        Case{"header cut short", platform::Operation::kWrite, memory_error::kFileTooBig}}) {
    SCOPED_TRACE(c.label);
    faults.ClearFaults();
    platform.LimitFileSize(std::nullopt);
    const std::size_t shownBefore = platform.text().size();
    if (c.op == platform::Operation::kWrite) {
      platform.LimitFileSize(10);  // shorter than the header
    } else {
      faults.Fail(c.op, kReportName, c.error);
    }
    EXPECT_EQ(Finish([&] { OpenReport(run); }), c.error);
    EXPECT_EQ(platform.text().substr(shownBefore),
              "\aError creating report file!  \nPress any key ...\n");
    EXPECT_FALSE(platform.Exists(kReportName));
  }
}

// A write that fails ends the run at once: no statistics, the run-time
// error of that write, and a report that ends with the last whole line.
TEST_P(ReportTest, AFailedWriteEndsTheRunAtOnceAndCutsWhatItWrote) {
  struct Case {
    const char* label;
    bool sizeLimit;  // a short write under a file size limit, else an error without a byte
    int error;
  };
  for (const Case& c : {Case{"short write", true, memory_error::kFileTooBig},
                        Case{"no space", false, memory_error::kNoSpace}}) {
    SCOPED_TRACE(c.label);
    platform.AddFile(kReportName, "earlier\r\n");
    const std::size_t errorsBefore = platform.errors().size();
    OpenReport(run);
    WriteReportLine(run, "first");
    if (c.sizeLimit) {
      platform.LimitFileSize(std::string_view("earlier\r\nfirst\r\nlo").size());
    } else {
      faults.Fail(platform::Operation::kWrite, kReportName, c.error);
    }
    EXPECT_EQ(Finish([&] { WriteReportLine(run, "lost"); }), c.error);
    EXPECT_EQ(Report(), "earlier\r\nfirst\r\n");
    EXPECT_EQ(platform.text(), "");  // no statistics
    EXPECT_EQ(platform.errors().substr(errorsBefore),
              "Runtime error " + std::to_string(c.error) + " at write report.txt\n");
    platform.LimitFileSize(std::nullopt);
    faults.ClearFaults();
  }
}

// With "E", a report line that fails ends the run before the next
// deletion: a verdict line that fails leaves its file in place, and a
// deletion whose own line fails is still shown on the console, the one
// deletion the report may lack.
TEST_P(ReportTest, AFailedLineStopsTheDeletionsAndNoDeletionGoesUnseen) {
  struct Case {
    const char* label;
    std::size_t fitsOfSecondFile;  // bytes of the second file's lines that fit
    bool secondDeleted;
  };
  run.options.deleteInfected = true;
  for (const Case& c : {Case{"its verdict line fails", 5, false},
                        Case{"its deletion line fails", 0, true}}) {
    SCOPED_TRACE(c.label);
    platform.LimitFileSize(std::nullopt);
    platform.AddFile(kReportName, "");
    const std::size_t shownBefore = platform.text().size();
    std::vector<std::string> names;
    for (const char* leaf : {"a.com", "b.com", "c.com"}) {
      File(leaf, "x");
      scanner.Give(leaf, Infected("Bad"));
      names.push_back(Path(leaf));
    }
    const std::string verdict = " : infected Bad";
    const std::string deleted = " : infected file deleted ";
    const std::string kept = " " + names[0] + verdict + "\r\n " + names[0] + deleted + "\r\n";
    const std::string secondVerdict = " " + names[1] + verdict + "\r\n";
    const std::string reported = c.secondDeleted ? kept + secondVerdict : kept;
    OpenReport(run);
    platform.LimitFileSize(reported.size() + (c.secondDeleted ? 10 : c.fitsOfSecondFile));
    const int code = Finish([&] {
      for (const std::string& name : names) HandleNamed(run, name);
    });
    EXPECT_EQ(code, memory_error::kFileTooBig);
    EXPECT_EQ(Report(), reported);
    EXPECT_FALSE(platform.Exists(names[0]));
    EXPECT_EQ(platform.Exists(names[1]), !c.secondDeleted);
    EXPECT_TRUE(platform.Exists(names[2]));
    const std::string shown = names[0] + verdict + "\n" + names[0] + deleted + "\n";
    EXPECT_EQ(platform.text().substr(shownBefore),
              c.secondDeleted ? shown + names[1] + verdict + "\n" + names[1] + deleted + "\n"
                              : shown + names[1] + "\n");  // the error line starts afresh
  }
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
