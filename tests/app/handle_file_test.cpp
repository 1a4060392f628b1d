// The outcome of one file by its verdict text: verdict and report lines,
// counts, deletion on request, OK lines and the cancel question.
#include <cerrno>
#include <filesystem>

#include "app/handle_file.h"
#include "app/run_services.h"
#include "app/walk.h"
#include "app_fixture.h"

namespace zorv::app::testing {
namespace {

// Puts real files into a temporary folder, scripts the verdict each one gets, and checks what
// HandleFile then prints, reports, counts and deletes. The fixture opens the report first, since
// Lines() cuts a fixed header off it. The cancel cases go one level up and run WalkPath over three
// files with queued keys, because the walk does the counting and a cancelled run shows only in its
// exit code. Console and report are compared byte for byte, including line ends and trailing
// spaces.
class HandleFileTest : public OperationTest {
 protected:
  HandleFileTest() {
    StartReport();
    // The root is the folder and the separator after it: for a folder "/tmp/t" that is 6 + 1 = 7
    // bytes, so the name below it starts at offset 7.
    run.walkRootLength = dir.path().size() + 1;
  }
  // The report after the header that OpenReport wrote.
  std::string Lines() const { return Report().substr(kHeaderSize); }

  // Must equal the header's length in bytes: a longer header would leak into every Lines() result,
  // and a report shorter than this makes substr throw.
  static constexpr std::size_t kHeaderSize = 34;
};

// `shown` and `clean` are independent: an I/O error has its verdict printed and still gets the OK
// line, while an empty verdict gets the OK line alone.
struct VerdictCase {
  std::string verdict;
  bool shown;
  int infected, suspicious, ioErrors;
  bool clean;
};

// Names the case by its verdict text in test listings.
void PrintTo(const VerdictCase& c, std::ostream* out) { *out << '"' << c.verdict << '"'; }

class VerdictTest : public HandleFileTest, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(VerdictTest, ShowsReportsAndCountsByTheVerdictText) {
  const VerdictCase& c = GetParam();
  // Without this the OK lines stay away, and the `clean` column could not be checked.
  run.options.okMessages = true;
  const std::string name = dir.Write("file.com", "x");
  scanner.Give("file.com", c.verdict);
  EXPECT_EQ(HandleFile(run, name), c.verdict);

  // The console names the file once, the report on each line. For " - I/O error" the console holds
  // the name, "  - I/O error" and, on the next line, " : Ok!", whereas the report repeats the name
  // before " : Ok!".
  std::string console = name;
  std::string report;
  if (c.shown) {
    console += " " + c.verdict + "\n";
    report += " " + name + " " + c.verdict + "\r\n";
  }
  if (c.clean) {
    console += " : Ok!\n";
    report += " " + name + " : Ok!\r\n";
  }
  EXPECT_EQ(platform.text(), console);
  EXPECT_EQ(Lines(), report);
  EXPECT_EQ(run.stats.infectedFiles, c.infected);
  EXPECT_EQ(run.stats.suspiciousFiles, c.suspicious);
  EXPECT_EQ(run.stats.ioErrors, c.ioErrors);
  EXPECT_EQ(run.stats.filesScanned, 0);  // the walk counts files, not HandleFile
}

// Cases are named by their index because the verdict texts hold spaces and punctuation that a test
// name may not. ": infected X.suspicious" raises both counts, so one file can count twice.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, VerdictTest,
    ::testing::Values(VerdictCase{"", false, 0, 0, 0, true},
                      VerdictCase{"0 size", false, 0, 0, 0, true},
                      VerdictCase{" : no scan", false, 0, 0, 0, true},
                      VerdictCase{": infected X", true, 1, 0, 0, false},
                      VerdictCase{": suspicion Y", true, 0, 1, 0, false},
                      VerdictCase{" : suspicion COM.Virus", true, 0, 1, 0, false},
                      VerdictCase{": infected X.suspicious", true, 1, 1, 0, false},
                      VerdictCase{": I/O open error (13) ", true, 0, 0, 1, true},
                      VerdictCase{" - I/O error", true, 0, 0, 1, true},
                      VerdictCase{"something else", true, 0, 0, 0, true}),
    [](const ::testing::TestParamInfo<VerdictCase>& info) { return std::to_string(info.index); });

TEST_F(HandleFileTest, CleanFileLeavesTheProgressLineForTheNext) {
  const std::string name = dir.Write("clean.com", "x");
  HandleFile(run, name);
  // The line ends in a carriage return without a line feed, so the next name overwrites this one.
  EXPECT_EQ(platform.transcript(), "<clr>" + name + "<15><7>\r");
  EXPECT_EQ(Lines(), "");
}

TEST_F(HandleFileTest, VerdictIsWhiteAfterTheNameInGrey) {
  const std::string name = dir.Write("bad.com", "x");
  scanner.Give("bad.com", ": infected Bad");
  HandleFile(run, name);
  EXPECT_EQ(platform.transcript(), "<clr>" + name + "<15> : infected Bad\n<7>");
}

TEST_F(HandleFileTest, InfectedReadOnlyFileIsDeletedWithE) {
  run.options.deleteInfected = true;
  const std::string name = dir.Write("bad.com", "x");
  dir.SetMode("bad.com", 0444);
  scanner.Give("bad.com", ": infected Bad");
  HandleFile(run, name);
  EXPECT_FALSE(dir.Exists("bad.com"));
  EXPECT_EQ(platform.text(), name + " : infected Bad\n" + name + " : infected file deleted \n");
  EXPECT_EQ(Lines(), " " + name + " : infected Bad\r\n " + name + " : infected file deleted \r\n");
}

// The same file is handled twice: the first pass, with only deleteInfected set, must leave it
// there for the second. Output of both passes adds up, hence the checks of the end only.
TEST_F(HandleFileTest, SuspiciousFileIsDeletedWithDsOnly) {
  const std::string name = dir.Write("odd.vbs", "x");
  scanner.Give("odd.vbs", ": suspicion VBS.Virus");
  run.options.deleteInfected = true;
  HandleFile(run, name);
  EXPECT_TRUE(dir.Exists("odd.vbs"));

  run.options.deleteSuspicious = true;
  HandleFile(run, name);
  EXPECT_FALSE(dir.Exists("odd.vbs"));
  EXPECT_TRUE(platform.text().ends_with(name + " : file deleted! \n"));
  EXPECT_TRUE(Lines().ends_with(" " + name + " : file deleted! \r\n"));
}

TEST_F(HandleFileTest, FailingDeletionIsReportedWithItsTwoTexts) {
  run.options.deleteInfected = true;
  const std::string name = dir.Write("bad.com", "x");
  scanner.Give("bad.com", ": infected Bad");
  // The injected error makes the delete fail whatever rights the test runs with. The console text
  // ends in one space, the report's in two.
  faults.Fail(platform::Operation::kDelete, "bad.com", EROFS);
  HandleFile(run, name);
  EXPECT_TRUE(dir.Exists("bad.com"));
  EXPECT_TRUE(platform.text().ends_with(name + " : delete I/O error \n"));
  EXPECT_TRUE(Lines().ends_with(" " + name + " : delete I/O error  \r\n"));
}

TEST_F(HandleFileTest, BothWordsGoThroughBothRows) {
  run.options.deleteInfected = run.options.deleteSuspicious = true;
  const std::string name = dir.Write("both.com", "x");
  scanner.Give("both.com", ": infected X.suspicious");
  HandleFile(run, name);
  // The first deletion removes the file, so the second finds nothing.
  EXPECT_TRUE(InOrder(platform.text(), name + " : infected file deleted \n",
                      name + " : delete I/O error \n"));
}

// The name given to HandleFile leads through a link to a file outside the tree. The deletion must
// be refused and reported as an I/O error, with the file outside still there.
TEST_F(HandleFileTest, DeletionNeverFollowsALinkBelowTheTarget) {
  zorv::testing::TempFolder outside;
  const std::string victim = outside.Write("victim.com", "keep");
  dir.MakeDir("tree");
  std::filesystem::create_directory_symlink(outside.path(), dir / "tree/link");
  run.options.deleteInfected = true;
  // Ends the user's part after "tree/", which makes "link" the first component below the target.
  run.walkRootLength = (dir / "tree/").size();
  scanner.Give("victim.com", ": infected Bad");
  HandleFile(run, dir / "tree/link/victim.com");
  EXPECT_TRUE(std::filesystem::exists(victim));
  EXPECT_TRUE(platform.text().ends_with(" : delete I/O error \n"));
}

class CancelTest : public HandleFileTest {
 protected:
  CancelTest() {
    dir.Write("walk/a.com", "a");
    dir.Write("walk/b.com", "b");
    dir.Write("walk/c.com", "c");
  }
  int WalkAll() {
    // RunToExit turns the end of the run into a return value. A confirmed cancel ends the run
    // inside WalkPath, so FinishRun with the normal code is reached only when the walk completes.
    return platform::RunToExit([&] {
      WalkPath(run, dir / "walk");
      FinishRun(run, kExitNormal);
    });
  }
};

TEST_F(CancelTest, AnswerYesEndsTheRunWithCode3AndTheAbortedStamp) {
  // Esc raises the question and the next key answers it. The hex escape stops at "y" because that
  // is no hex digit; an answer from a to f would be read as part of the escape.
  platform.QueueKeys("\x1by");
  EXPECT_EQ(WalkAll(), 3);
  EXPECT_EQ(scanner.scanned.size(), 1u);
  EXPECT_EQ(run.stats.filesScanned, 0);  // the file during which Esc came is not counted
  EXPECT_NE(platform.transcript().find("\r<clr>Cancel scan process? (Yes/No):  y"), std::string::npos);
  EXPECT_EQ(Lines(), "Zorv! aborted at:   21/12/2000 09:05:03 \r\n");
}

// The file during which Esc came is counted after all once the walk goes on, which gives 3 and not
// 2.
TEST_F(CancelTest, AnyOtherAnswerClearsTheQuestionAndTheWalkGoesOn) {
  platform.QueueKeys("\x1bn");
  EXPECT_EQ(WalkAll(), 0);
  EXPECT_EQ(run.stats.filesScanned, 3);
  EXPECT_NE(platform.transcript().find("Cancel scan process? (Yes/No):  n\r<clr>"), std::string::npos);
}

TEST_F(CancelTest, KeysWaitWhileAFileWithAVerdictIsHandled) {
  scanner.Give("a.com", ": infected X");
  platform.QueueKeys("\x1bY");
  // The file with a verdict leaves the keys queued, and the clean file after it reads Esc and "Y".
  // So two files are scanned but only a.com is counted, which relies on the walk reaching a.com
  // first.
  EXPECT_EQ(WalkAll(), 3);
  EXPECT_EQ(scanner.scanned.size(), 2u);
  EXPECT_EQ(run.stats.filesScanned, 1);
}

TEST_F(CancelTest, OtherKeysDoNotAsk) {
  platform.QueueKeys("abc");
  EXPECT_EQ(WalkAll(), 0);
  EXPECT_EQ(platform.text().find("Cancel"), std::string::npos);
  EXPECT_EQ(run.stats.filesScanned, 3);
}

}  // namespace
}  // namespace zorv::app::testing
