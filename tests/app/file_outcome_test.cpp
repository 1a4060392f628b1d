// The outcome of one file by its verdict text: verdict and report lines,
// counts, deletion on request, OK lines and the cancel question; the
// progress line's form of a name; forced deletion. The case about links is
// in posix/file_outcome_test.cpp.
#include "app/file_outcome.h"

#include <tuple>

#include "app/walk.h"
#include "app_fixture.h"

namespace zorv::app::testing {
namespace {

class HandleFileFixture : public OperationTest {
 protected:
  explicit HandleFileFixture(NamingProfile profile) : OperationTest(profile) { StartReport(); }
  // Makes the file `relative` on C: and returns its full name.
  std::string Made(std::string_view relative, std::uint32_t attributes = platform::kAttrArchive) {
    File(relative, "x", attributes);
    return Path(relative);
  }
  // Handles a file on C: that the user named.
  std::string Handle(const std::string& fullName) { return HandleNamed(run, fullName); }
  // The report after the header that OpenReport wrote.
  std::string Lines() const { return Report().substr(kHeaderSize); }

  static constexpr std::size_t kHeaderSize = 34;
};

using HandleFileTest = UnderEachProfile<HandleFileFixture>;

using engine::Finding;

struct VerdictCase {
  engine::ScanResult result;
  std::string verdict;  // its text
  bool shown;
  int infected, suspicious, ioErrors;
  bool clean;
};

// Names the case by its verdict text in test listings.
void PrintTo(const VerdictCase& c, std::ostream* out) { *out << '"' << c.verdict << '"'; }

// Every finding, and detection names that hold the words the texts are
// tested for: they count as the text says.
const VerdictCase kVerdictCases[] = {
    {{}, "", false, 0, 0, 0, true},
    {{Finding::kEmpty}, "0 size", false, 0, 0, 0, true},
    {{Finding::kNoScan}, " : no scan", false, 0, 0, 0, true},
    {Infected("X"), ": infected X", true, 1, 0, 0, false},
    {Suspicious("Y"), ": suspicion Y", true, 0, 1, 0, false},
    {{Finding::kComSuspicious}, " : suspicion COM.Virus", true, 0, 1, 0, false},
    {Infected("X.suspicious"), ": infected X.suspicious", true, 1, 1, 0, false},
    {Suspicious("infected.Y"), ": suspicion infected.Y", true, 1, 1, 0, false},
    {{Finding::kOpenFailed, {}, 13}, ": I/O open error (13) ", true, 0, 0, 1, true},
    {{Finding::kReadFailed, {}, 5}, ": I/O read error (5) ", true, 0, 0, 1, true},
    {{Finding::kScriptUnreadable}, " - I/O error", true, 0, 0, 1, true},
};

// Each verdict under each naming profile.
class VerdictTest : public HandleFileFixture,
                    public ::testing::WithParamInterface<std::tuple<NamingProfile, VerdictCase>> {
 protected:
  VerdictTest() : HandleFileFixture(std::get<0>(GetParam())) {}
};

TEST_P(VerdictTest, ShowsReportsAndCountsByTheVerdictText) {
  const VerdictCase& c = std::get<1>(GetParam());
  run.options.okMessages = true;
  const std::string name = Made("file.com");
  scanner.Give("file.com", c.result);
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

// Combine varies the last generator fastest: the verdict's place in the
// table is the index modulo the table's length.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, VerdictTest, ::testing::Combine(kEachProfile, ::testing::ValuesIn(kVerdictCases)),
    [](const ::testing::TestParamInfo<VerdictTest::ParamType>& info) {
      return ::testing::PrintToString(std::get<0>(info.param)) + "_" +
             std::to_string(info.index % std::size(kVerdictCases));
    });

TEST_P(HandleFileTest, CleanFileLeavesTheProgressLineForTheNext) {
  const std::string name = Made("clean.com");
  Handle(name);
  EXPECT_EQ(platform.transcript(), "<clr>" + name + "<15><7>\r");
  EXPECT_EQ(Lines(), "");
}

TEST_P(HandleFileTest, VerdictIsWhiteAfterTheNameInGrey) {
  const std::string name = Made("bad.com");
  scanner.Give("bad.com", Infected("Bad"));
  Handle(name);
  EXPECT_EQ(platform.transcript(), "<clr>" + name + "<15> : infected Bad\n<7>");
}

TEST_P(HandleFileTest, InfectedReadOnlyFileIsDeletedWithE) {
  run.options.deleteInfected = true;
  const std::string name = Made("bad.com", platform::kAttrReadOnly | platform::kAttrArchive);
  scanner.Give("bad.com", Infected("Bad"));
  Handle(name);
  EXPECT_FALSE(platform.Exists(name));
  EXPECT_EQ(platform.text(), name + " : infected Bad\n" + name + " : infected file deleted \n");
  EXPECT_EQ(Lines(), " " + name + " : infected Bad\r\n " + name + " : infected file deleted \r\n");
}

TEST_P(HandleFileTest, SuspiciousFileIsDeletedWithDsOnly) {
  const std::string name = Made("odd.vbs");
  scanner.Give("odd.vbs", Suspicious("VBS.Virus"));
  run.options.deleteInfected = true;
  Handle(name);
  EXPECT_TRUE(platform.Exists(name));

  run.options.deleteSuspicious = true;
  Handle(name);
  EXPECT_FALSE(platform.Exists(name));
  EXPECT_TRUE(platform.text().ends_with(name + " : file deleted! \n"));
  EXPECT_TRUE(Lines().ends_with(" " + name + " : file deleted! \r\n"));
}

TEST_P(HandleFileTest, FailingDeletionIsReportedWithItsTwoTexts) {
  run.options.deleteInfected = true;
  const std::string name = Made("bad.com");
  scanner.Give("bad.com", Infected("Bad"));
  faults.Fail(platform::Operation::kDelete, "bad.com", memory_error::kIoError);
  Handle(name);
  EXPECT_TRUE(platform.Exists(name));
  EXPECT_TRUE(platform.text().ends_with(name + " : delete I/O error \n"));
  EXPECT_TRUE(Lines().ends_with(" " + name + " : delete I/O error  \r\n"));
}

TEST_P(HandleFileTest, BothWordsGoThroughBothRows) {
  run.options.deleteInfected = run.options.deleteSuspicious = true;
  const std::string name = Made("both.com");
  scanner.Give("both.com", Infected("X.suspicious"));
  Handle(name);
  // The first deletion removes the file, so the second finds nothing.
  EXPECT_TRUE(InOrder(platform.text(), name + " : infected file deleted \n",
                      name + " : delete I/O error \n"));
}

INSTANTIATE_TEST_SUITE_P(NamingProfiles, HandleFileTest, kEachProfile, ProfileName);

class CancelTest : public HandleFileTest {
 protected:
  CancelTest() {
    File("walk/a.com", "a");
    File("walk/b.com", "b");
    File("walk/c.com", "c");
  }
  int WalkAll() {
    return platform::RunToExit([&] {
      WalkPath(run, Path("walk"));
      FinishRun(run, kExitNormal);
    });
  }
};

TEST_P(CancelTest, AnswerYesEndsTheRunWithCode3AndTheAbortedStamp) {
  platform.QueueKeys("\x1by");
  EXPECT_EQ(WalkAll(), 3);
  EXPECT_EQ(scanner.scanned.size(), 1u);
  EXPECT_EQ(run.stats.filesScanned, 0);  // the file during which Esc came is not counted
  EXPECT_NE(platform.transcript().find("\r<clr>Cancel scan process? (Yes/No):  y"), std::string::npos);
  EXPECT_EQ(Lines(), "Zorv! aborted at:   21/12/2000 09:05:03 \r\n");
}

TEST_P(CancelTest, AnyOtherAnswerClearsTheQuestionAndTheWalkGoesOn) {
  platform.QueueKeys("\x1bn");
  EXPECT_EQ(WalkAll(), 0);
  EXPECT_EQ(run.stats.filesScanned, 3);
  EXPECT_NE(platform.transcript().find("Cancel scan process? (Yes/No):  n\r<clr>"), std::string::npos);
}

TEST_P(CancelTest, KeysWaitWhileAFileWithAVerdictIsHandled) {
  scanner.Give("a.com", Infected("X"));
  platform.QueueKeys("\x1bY");
  EXPECT_EQ(WalkAll(), 3);
  EXPECT_EQ(scanner.scanned.size(), 2u);
  EXPECT_EQ(run.stats.filesScanned, 1);
}

TEST_P(CancelTest, OtherKeysDoNotAsk) {
  platform.QueueKeys("abc");
  EXPECT_EQ(WalkAll(), 0);
  EXPECT_EQ(platform.text().find("Cancel"), std::string::npos);
  EXPECT_EQ(run.stats.filesScanned, 3);
}

INSTANTIATE_TEST_SUITE_P(NamingProfiles, CancelTest, kEachProfile, ProfileName);

// The progress line's form of a name: whole below 55 bytes, otherwise the
// directory part elided and an over-long name cut to 40 bytes. The elision
// takes the form of the profile's names, so each table runs under its own.

const std::string k48(48, 'N');
const std::string k60 = "ABCDEFGHIJ" + std::string(50, 'n');
const std::string k40 = k60.substr(0, 40);

struct DisplayCase {
  std::string fullName;
  std::string shown;
};

TEST(NameDisplayTest, PosixNamesElideTheirDirectoryWithSlashes) {
  const platform::MemoryPlatform posix(NamingProfile::kPosix);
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
    EXPECT_EQ(DisplayName(c.fullName, posix), c.shown) << c.fullName;
  }
}

TEST(NameDisplayTest, DriveLetterNamesKeepTheirDrive) {
  const platform::MemoryPlatform windows(NamingProfile::kWin32);
  EXPECT_EQ(DisplayName("C:\\" + k48 + ".EXE", windows), "C:\\...\\" + k48 + ".EXE");
  EXPECT_EQ(DisplayName("C:\\X\\" + k60 + ".COM", windows), "C:\\...\\" + k40 + "[...].COM");
  // "/" ends a directory part there too.
  EXPECT_EQ(DisplayName("C:\\a/" + k60, windows), "C:\\...\\" + k40 + "[...]");
}

// A platform with drive letters whose names know no "/": only "\" and ":"
// end a directory part.
class BackslashNamesPlatform : public platform::MemoryPlatform {
 public:
  BackslashNamesPlatform() : MemoryPlatform(NamingProfile::kWin32) {}
  std::string_view Separators() const override { return "\\:"; }
};

TEST(NameDisplayTest, OnlyThePlatformsSeparatorsEndTheDirectoryPart) {
  const BackslashNamesPlatform backslashNames;
  EXPECT_EQ(DisplayName("C:\\a/" + k60, backslashNames), "C:\\...\\a/" + k60.substr(0, 38) + "[...]");
}

// Forced deletion, which the walk and the base loader share.
class DeleteFileForcedTest : public UnderEachProfile<OperationTest> {
 protected:
  // Deletes the file `relative` on C:, which the user named.
  int Delete(std::string_view relative) { return DeleteScanned(relative, Scan(relative)); }
  // What a scan's open of the file `relative` knew of the object it read.
  std::optional<platform::ScannedObject> Scan(std::string_view relative) {
    platform::Status status;
    auto named = platform::WalkedEntry::UserNamed(Path(relative));
    auto file = run.platform.tree().OpenEntry(named, &status);
    return file ? file->Scanned() : std::nullopt;
  }
  int DeleteScanned(std::string_view relative, const std::optional<platform::ScannedObject>& scanned) {
    const auto named = platform::WalkedEntry::UserNamed(Path(relative));
    return DeleteFileForced(run, named, scanned ? &*scanned : nullptr);
  }
};

TEST_P(DeleteFileForcedTest, ClearsReadOnlyFirst) {
  File("locked.com", "x", platform::kAttrReadOnly | platform::kAttrArchive);
  EXPECT_EQ(Delete("locked.com"), 0);
  EXPECT_FALSE(platform.Exists(Path("locked.com")));
}

TEST_P(DeleteFileForcedTest, ReturnsTheErrorOfTheDelete) {
  EXPECT_EQ(Delete("missing.com"), memory_error::kNoEntry);

  File("kept.com", "x");
  faults.Fail(platform::Operation::kDelete, "kept.com", memory_error::kIoError);
  EXPECT_EQ(Delete("kept.com"), memory_error::kIoError);
  EXPECT_TRUE(platform.Exists(Path("kept.com")));
}

// Only the object the scan read is deleted: a file put in its place since
// stays, and so does one whose scan read nothing.
TEST_P(DeleteFileForcedTest, DeletesOnlyTheObjectTheScanRead) {
  File("swapped.com", "scanned");
  const std::optional<platform::ScannedObject> scanned = Scan("swapped.com");
  ASSERT_TRUE(scanned);
  ASSERT_TRUE(platform.files().RemoveEntry(Path("swapped.com")).ok());
  File("swapped.com", "clean");
  EXPECT_EQ(DeleteScanned("swapped.com", scanned), memory_error::kNoEntry);
  EXPECT_EQ(DeleteScanned("swapped.com", std::nullopt), memory_error::kNoEntry);
  EXPECT_TRUE(platform.Exists(Path("swapped.com")));
}

INSTANTIATE_TEST_SUITE_P(NamingProfiles, DeleteFileForcedTest, kEachProfile, ProfileName);

}  // namespace
}  // namespace zorv::app::testing
