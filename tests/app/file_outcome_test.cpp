// The outcome of one file by its verdict text: verdict and report lines,
// counts, deletion on request, OK lines and the cancel question; the
// progress line's form of a name; forced deletion.
#include "app/file_outcome.h"

#include <cerrno>
#include <filesystem>

#include "app/walk.h"
#include "app_fixture.h"
#include "platform/test_platform.h"

namespace zorv::app::testing {
namespace {

class HandleFileTest : public OperationTest {
 protected:
  HandleFileTest() { StartReport(); }
  // Handles a file below the folder, whose path is the part the user named.
  std::string Handle(const std::string& fullName) {
    return HandleFile(run, fullName, dir.path().size() + 1);
  }
  // The report after the header that OpenReport wrote.
  std::string Lines() const { return Report().substr(kHeaderSize); }

  static constexpr std::size_t kHeaderSize = 34;
};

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
  run.options.okMessages = true;
  const std::string name = dir.Write("file.com", "x");
  scanner.Give("file.com", c.verdict);
  EXPECT_EQ(Handle(name), c.verdict);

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
  Handle(name);
  EXPECT_EQ(platform.transcript(), "<clr>" + name + "<15><7>\r");
  EXPECT_EQ(Lines(), "");
}

TEST_F(HandleFileTest, VerdictIsWhiteAfterTheNameInGrey) {
  const std::string name = dir.Write("bad.com", "x");
  scanner.Give("bad.com", ": infected Bad");
  Handle(name);
  EXPECT_EQ(platform.transcript(), "<clr>" + name + "<15> : infected Bad\n<7>");
}

TEST_F(HandleFileTest, InfectedReadOnlyFileIsDeletedWithE) {
  run.options.deleteInfected = true;
  const std::string name = dir.Write("bad.com", "x");
  dir.SetMode("bad.com", 0444);
  scanner.Give("bad.com", ": infected Bad");
  Handle(name);
  EXPECT_FALSE(dir.Exists("bad.com"));
  EXPECT_EQ(platform.text(), name + " : infected Bad\n" + name + " : infected file deleted \n");
  EXPECT_EQ(Lines(), " " + name + " : infected Bad\r\n " + name + " : infected file deleted \r\n");
}

TEST_F(HandleFileTest, SuspiciousFileIsDeletedWithDsOnly) {
  const std::string name = dir.Write("odd.vbs", "x");
  scanner.Give("odd.vbs", ": suspicion VBS.Virus");
  run.options.deleteInfected = true;
  Handle(name);
  EXPECT_TRUE(dir.Exists("odd.vbs"));

  run.options.deleteSuspicious = true;
  Handle(name);
  EXPECT_FALSE(dir.Exists("odd.vbs"));
  EXPECT_TRUE(platform.text().ends_with(name + " : file deleted! \n"));
  EXPECT_TRUE(Lines().ends_with(" " + name + " : file deleted! \r\n"));
}

TEST_F(HandleFileTest, FailingDeletionIsReportedWithItsTwoTexts) {
  run.options.deleteInfected = true;
  const std::string name = dir.Write("bad.com", "x");
  scanner.Give("bad.com", ": infected Bad");
  faults.Fail(platform::Operation::kDelete, "bad.com", EROFS);
  Handle(name);
  EXPECT_TRUE(dir.Exists("bad.com"));
  EXPECT_TRUE(platform.text().ends_with(name + " : delete I/O error \n"));
  EXPECT_TRUE(Lines().ends_with(" " + name + " : delete I/O error  \r\n"));
}

TEST_F(HandleFileTest, BothWordsGoThroughBothRows) {
  run.options.deleteInfected = run.options.deleteSuspicious = true;
  const std::string name = dir.Write("both.com", "x");
  scanner.Give("both.com", ": infected X.suspicious");
  Handle(name);
  // The first deletion removes the file, so the second finds nothing.
  EXPECT_TRUE(InOrder(platform.text(), name + " : infected file deleted \n",
                      name + " : delete I/O error \n"));
}

TEST_F(HandleFileTest, DeletionNeverFollowsALinkBelowTheTarget) {
  zorv::testing::TempFolder outside;
  const std::string victim = outside.Write("victim.com", "keep");
  dir.MakeDir("tree");
  std::filesystem::create_directory_symlink(outside.path(), dir / "tree/link");
  run.options.deleteInfected = true;
  scanner.Give("victim.com", ": infected Bad");
  HandleFile(run, dir / "tree/link/victim.com", (dir / "tree/").size());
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
    return platform::RunToExit([&] {
      WalkPath(run, dir / "walk");
      FinishRun(run, kExitNormal);
    });
  }
};

TEST_F(CancelTest, AnswerYesEndsTheRunWithCode3AndTheAbortedStamp) {
  platform.QueueKeys("\x1by");
  EXPECT_EQ(WalkAll(), 3);
  EXPECT_EQ(scanner.scanned.size(), 1u);
  EXPECT_EQ(run.stats.filesScanned, 0);  // the file during which Esc came is not counted
  EXPECT_NE(platform.transcript().find("\r<clr>Cancel scan process? (Yes/No):  y"), std::string::npos);
  EXPECT_EQ(Lines(), "Zorv! aborted at:   21/12/2000 09:05:03 \r\n");
}

TEST_F(CancelTest, AnyOtherAnswerClearsTheQuestionAndTheWalkGoesOn) {
  platform.QueueKeys("\x1bn");
  EXPECT_EQ(WalkAll(), 0);
  EXPECT_EQ(run.stats.filesScanned, 3);
  EXPECT_NE(platform.transcript().find("Cancel scan process? (Yes/No):  n\r<clr>"), std::string::npos);
}

TEST_F(CancelTest, KeysWaitWhileAFileWithAVerdictIsHandled) {
  scanner.Give("a.com", ": infected X");
  platform.QueueKeys("\x1bY");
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

// The progress line's form of a name: whole below 55 bytes, otherwise the
// directory part elided and an over-long name cut to 40 bytes.

// A platform that speaks Win32 names: "\" and ":" end a directory part.
class WindowsNamesPlatform : public platform::TestPlatform {
 public:
  WindowsNamesPlatform() : TestPlatform("/nonexistent") {}
  std::string_view Separators() const override { return "\\:"; }
  char DirectorySeparator() const override { return '\\'; }
};

const std::string k48(48, 'N');
const std::string k60 = "ABCDEFGHIJ" + std::string(50, 'n');
const std::string k40 = k60.substr(0, 40);

struct DisplayCase {
  std::string fullName;
  std::string shown;
};

TEST(NameDisplayTest, PosixNamesElideTheirDirectoryWithSlashes) {
  const platform::TestPlatform host("/nonexistent");
  const DisplayCase cases[] = {
      {"/" + std::string(49, 'a') + ".EXE", "/" + std::string(49, 'a') + ".EXE"},  // 54: whole
      {"C:/" + k48 + ".EXE", "/.../" + k48 + ".EXE"},                              // 55
      {"/X/" + k60 + ".COM", "/.../" + k40 + "[...].COM"},
      {"C:\\X\\" + k60 + ".COM", "/.../" + k40 + "[...].COM"},
      {"sub/" + std::string(51, 'r'), ".../" + std::string(51, 'r')},  // relative, no extension
      // Name and extension of exactly 55 bytes stay whole; 56 are cut.
      {"/d/" + std::string(51, 'w') + ".EXE", "/.../" + std::string(51, 'w') + ".EXE"},
      {"/d/" + std::string(52, 'w') + ".EXE", "/.../" + std::string(40, 'w') + "[...].EXE"},
      // A dot in a directory is no extension.
      {"/a.b/" + std::string(60, 'z'), "/.../" + std::string(40, 'z') + "[...]"},
  };
  for (const DisplayCase& c : cases) {
    EXPECT_EQ(DisplayName(c.fullName, host), c.shown) << c.fullName;
  }
}

TEST(NameDisplayTest, DriveLetterNamesKeepTheirDrive) {
  const WindowsNamesPlatform windows;
  EXPECT_EQ(DisplayName("C:\\" + k48 + ".EXE", windows), "C:\\...\\" + k48 + ".EXE");
  EXPECT_EQ(DisplayName("C:\\X\\" + k60 + ".COM", windows), "C:\\...\\" + k40 + "[...].COM");
  // "/" separates nothing there: all of it is the name.
  EXPECT_EQ(DisplayName("C:\\a/" + k60, windows), "C:\\...\\a/" + k60.substr(0, 38) + "[...]");
}

// Forced deletion, which the walk and the base loader share.
using DeleteFileForcedTest = OperationTest;

TEST_F(DeleteFileForcedTest, ClearsReadOnlyFirst) {
  dir.Write("locked.com", "x");
  dir.SetMode("locked.com", 0444);
  EXPECT_EQ(DeleteFileForced(run, dir / "locked.com", dir.path().size()), 0);
  EXPECT_FALSE(dir.Exists("locked.com"));
}

TEST_F(DeleteFileForcedTest, ReturnsTheErrorOfTheDelete) {
  EXPECT_EQ(DeleteFileForced(run, dir / "missing.com", dir.path().size()), ENOENT);

  dir.Write("kept.com", "x");
  faults.Fail(platform::Operation::kDelete, "kept.com", EROFS);
  EXPECT_EQ(DeleteFileForced(run, dir / "kept.com", dir.path().size()), EROFS);
  EXPECT_TRUE(dir.Exists("kept.com"));
}

TEST_F(DeleteFileForcedTest, IgnoresAFailureToSetAttributes) {
  dir.Write("plain.com", "x");
  faults.Fail(platform::Operation::kSetAttributes, "plain.com", EPERM);
  EXPECT_EQ(DeleteFileForced(run, dir / "plain.com", dir.path().size()), 0);
  EXPECT_FALSE(dir.Exists("plain.com"));
}

}  // namespace
}  // namespace zorv::app::testing
