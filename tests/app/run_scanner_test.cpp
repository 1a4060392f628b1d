// Whole runs in-process: the opening lines, the base line, the check of the
// program's own file, the targets, the report's line order and the exit
// codes.
#include "app/run_scanner.h"

#include "app/source_date.h"
#include "app_fixture.h"
#include "common/ascii_case.h"

namespace zorv::app::testing {
namespace {

// Builds the expected banner as plain text: a top row of 1 + 49 + 1 characters, five text rows and
// a bottom row of 51. All rows are equally wide, so a changed banner text has to fit in 49
// characters.
std::string Box() {
  const std::string full = "\xDB", half = "\xDF";
  std::string box;
  std::string top = full;
  for (int i = 0; i < 49; ++i) top += half;
  box += top + full + "\n";
  for (std::string text : {" Zorv! Version 3.00.220", " Zorv project - open source rebuild",
                           " Web: zorv.invalid  E-mail: dev@zorv.invalid",
                           " No rights reserved - free to copy and change", ""}) {
    // The loop takes each text by value so that it can be padded here to 49 characters, which
    // keeps the right edge in one column; a longer text would be cut by the same call.
    text.resize(49, ' ');
    box += full + text + full + "\n";
  }
  for (int i = 0; i < 51; ++i) box += half;
  return box + "\n";
}

using RunScannerTest = UnderEachProfile<AppTest>;

TEST_P(RunScannerTest, OpeningLinesBaseLineAndOwnFileCheck) {
  // The target names nothing, so the program's own file is the only one to scan and the opening
  // lines can be checked without any target's output.
  EXPECT_EQ(Run({Path("nothing")}), 0);
  const std::string opening = "\n[Windows 95/98/ME/NT/2000] (console version)\n" + Box() +
                              " [esc] - cancel scan \n\n"
                              " Virus database loading\rBase not load! \n"
                              "    \n"
                              "C:\\ZORVCL.EXE\rC:\\ZORVCL.EXE  : Ok\n";
  // Only a prefix is compared, because more output follows. The transcript checked next holds the
  // same output with title, colour and background changes written as marks such as <15>, which the
  // plain text leaves out.
  EXPECT_EQ(platform.text().substr(0, opening.size()), opening);
  EXPECT_TRUE(platform.transcript().starts_with(
      "<title:Zorv! 3.00.220 >\n<15>[Windows 95/98/ME/NT/2000]<7> (console version)\n"
      "<15><bg4>\xDB"));
  // Each red box line ends its red with its last character.
  EXPECT_NE(platform.transcript().find("\xDB<bg0>\n<bg4>\xDB Zorv! Version"), std::string::npos);
  EXPECT_NE(platform.transcript().find("<14> [esc] - cancel scan \n\n<7>"), std::string::npos);
  EXPECT_EQ(scanner.scanned, Names{kProgram});
}

TEST_P(RunScannerTest, LoadedBaseShowsCountAndUpdate) {
  base.recordCount = 5;
  base.updateText = "21.12.2000";
  base.updateTag = "ab";
  EXPECT_EQ(Run({Path("nothing"), "/r"}), 0);
  EXPECT_NE(platform.text().find("\rVirus: 5 \xFE Update: 21.12.2000 [ab]\n"), std::string::npos);
  // The report line has no \xFE between count and update, so the two spaces that stood around it
  // meet. Report lines also end with \r\n where the console has \n.
  EXPECT_NE(Report().find("\r\nVirus: 5  Update: 21.12.2000 [ab]\r\n"), std::string::npos);
}

TEST_P(RunScannerTest, ReportLinesComeInRunOrder) {
  File("work/love.vbs", "x");
  File("work/clean.com", "x");
  // Findings are looked up by the last part of a name, so the program's own file is given without
  // its folder. clean.com gets no finding and, without "/o", no report line either.
  scanner.Give("ZORVCL.EXE", Suspicious("Self"));
  scanner.Give("love.vbs", Suspicious("VBS.Virus"));
  EXPECT_EQ(Run({Path("work"), "/r"}), 0);
  // The whole report is compared, so a line added, dropped or moved anywhere fails here. The count
  // of -1 is that of a run without a loaded base. The target folder appears in upper case, while
  // the entry name below it keeps its case.
  EXPECT_EQ(Report(),
            "\"Zorv! Console\" ver: 3.00.220 \r\n"
            "\r\n"
            "\"Zorv! console\" created report at:  21/12/2000 09:05:03 \r\n"
            "Virus: -1  Update:  []\r\n"
            " C:\\ZORVCL.EXE : suspicion Self\r\n"
            "Started at:   21/12/2000 09:05:03 \r\n"
            "Drive Type : Unknown\r\n"
            " " + Path("WORK/love.vbs") + " : suspicion VBS.Virus\r\n"
            "\r\n"
            "Zorv! stoped at:   21/12/2000 09:05:03 \r\n");
  EXPECT_NE(platform.text().find("\nDrive Type : Unknown\n"), std::string::npos);
  // Three files reach the scanner, but only the two of the target count as scanned. The suspicious
  // count is 2 as well, yet made up differently: love.vbs and the program's own file.
  EXPECT_EQ(scanner.scanned.size(), 3u);
  EXPECT_NE(platform.text().find("Scanned files        : 2\n"), std::string::npos);
  EXPECT_NE(platform.text().find("Suspicious files     : 2\n"), std::string::npos);
}

TEST_P(RunScannerTest, SecondRunAppendsToTheReport) {
  EXPECT_EQ(Run({Path("nothing"), "/r"}), 0);
  const std::string first = Report();
  EXPECT_EQ(Run({Path("nothing"), "/r"}), 0);
  // The first run's report has to survive as an unchanged prefix. The next search starts at
  // position 1 to pass over the header that opens the file, so a hit would be a second header.
  EXPECT_EQ(Report().substr(0, first.size()), first);
  EXPECT_EQ(Report().find("\"Zorv! Console\"", 1), std::string::npos);
}

TEST_P(RunScannerTest, ReadOnlyReportEndsTheRunBeforeTheBanner) {
  platform.AddFile(kReportName, "old\r\n", platform::kAttrReadOnly | platform::kAttrArchive);
  EXPECT_EQ(Run({Path("nothing"), "/r"}), memory_error::kAccessDenied);
  // The complete console text is compared, so neither the banner nor the statistics may appear.
  // The exit code is the access error itself, and the old content of the report stays.
  EXPECT_EQ(platform.text(), "\aError creating report file!  \nPress any key ...\n");
  EXPECT_EQ(Report(), "old\r\n");
}

TEST_P(RunScannerTest, DriveLetterOfAnotherDriveIsShownAndReported) {
  EXPECT_EQ(Run({"a:", "/r"}), 0);
  EXPECT_NE(platform.text().find("\nDrive Type : Invalid\n"), std::string::npos);
  EXPECT_NE(Report().find("\r\nDrive Type : Invalid\r\n"), std::string::npos);
  // Only the program's own file was scanned: an invalid drive gets its type line on the console
  // and in the report, but yields no file, and the run still ends with 0.
  EXPECT_EQ(scanner.scanned.size(), 1u);
}

TEST_P(RunScannerTest, WithoutArgumentsEscAtThePromptEndsWithCode4) {
  // This test queues no key itself. The run goes from the prompt to the statistics without a drive
  // type line or a file from any drive; the 4 is the same code the next test gets after a full
  // scan.
  EXPECT_EQ(Run({}), 4);
  EXPECT_NE(platform.transcript().find(
                "<7>\n<7>Usage: \n<15>ZORVCL.EXE [Disk|Path|NetworkPatch|Filename] [/Options]\n"
                "<7>Disk: A: - Z: or *: for all hard drive \n"),
            std::string::npos);
  EXPECT_NE(platform.text().find("Press \"Enter\" to scan all drive(s), or press \"Esc\" to exit\n\n" +
                                 std::string(79, ' ') + "\n\nScanned files        : 0\n"),
            std::string::npos);
  EXPECT_EQ(scanner.scanned.size(), 1u);
  EXPECT_EQ(platform.text().find("Drive Type"), std::string::npos);
}

TEST_P(RunScannerTest, WithoutArgumentsAnyOtherKeyScansAllDrivesAndEndsWithCode4) {
  File("c-root.com", "x");
  platform.SetDriveCategory('C', platform::DriveCategory::kFat);
  // The look at the keyboard after the program's own file takes the first
  // key; the prompt reads the second.
  platform.QueueKeys("x\r");
  EXPECT_EQ(Run({}), 4);
  EXPECT_NE(platform.text().find("\nDrive Type : FAT\n"), std::string::npos);
  EXPECT_EQ(scanner.scanned, (Names{kProgram, Path("c-root.com")}));
}

TEST_P(RunScannerTest, StarWalksEveryDriveAndEndsWithCode0) {
  File("c-root.com", "x");
  for (const char* star : {"*", "*:"}) {
    // The scanner adds to its list over all runs, so it is emptied before each spelling; otherwise
    // the second comparison would also see the names of the first run.
    scanner.scanned.clear();
    EXPECT_EQ(Run({star}), 0);
    EXPECT_EQ(scanner.scanned, (Names{kProgram, Path("c-root.com")}));
  }
}

// A target over 255 bytes is refused whole: cut to 255 bytes it would name
// another file, which "E" would then delete.
TEST_P(RunScannerTest, OverlongTargetIsRefusedNeverCutIntoAnotherName) {
  // If Path("t/") took 20 bytes, room would be 235: the short path is then exactly 255 bytes, the
  // long one 265, and the first 255 bytes of the long path spell the short one.
  const std::size_t room = 255 - Path("t/").size();
  const std::string shortName(room, 'v');
  const std::string longName(room + 10, 'v');
  File("t/" + shortName, "victim");
  ASSERT_EQ(Path("t/" + shortName).size(), 255u);
  File("t/" + longName, "long");
  const std::string target = Path("t/" + longName);
  // Both names would be found infected, so under "/e" a scan of either would delete it. The
  // contents checked below show that neither file was touched.
  scanner.Give(shortName, Infected("X"));
  scanner.Give(longName, Infected("X"));

  EXPECT_EQ(Run({target, "/e", "/r"}), 0);
  EXPECT_EQ(scanner.scanned, Names{kProgram});
  EXPECT_EQ(platform.Contents(Path("t/" + shortName)), "victim");
  EXPECT_EQ(platform.Contents(Path("t/" + longName)), "long");
  EXPECT_NE(Report().find(" " + common::UpperAscii(target) + " : I/O name too long \r\n"),
            std::string::npos);
}

TEST_P(RunScannerTest, EscAndYesCancelDuringTheOwnFileCheck) {
  File("work/a.com", "x");
  // The look at the keyboard after the program's own file takes these keys, so the run ends with 3
  // before "Started at" is written and before the target is walked.
  platform.QueueKeys("\x1by");
  EXPECT_EQ(Run({Path("work"), "/r"}), 3);
  EXPECT_EQ(scanner.scanned, Names{kProgram});
  EXPECT_TRUE(Report().ends_with("Virus: -1  Update:  []\r\nZorv! aborted at:   21/12/2000 09:05:03 \r\n"));
}

TEST_P(RunScannerTest, DamagedBaseEndsWithCode25BeforeTheStartMark) {
  base.damaged = true;
  platform.SetNow({2000, 12, 21, 13, 14, 15, 0});
  // The console still gets its statistics, all zero, ahead of the two lines about the base. The
  // report stops at the created stamp: no base line, start mark or stop mark follows.
  EXPECT_EQ(Run({Path("nothing"), "/r"}), 25);
  EXPECT_TRUE(platform.text().ends_with("Scanned files        : 0\n"
                                        "Total scan (bytes)   : 0 K/bytes\n"
                                        "Infected files       : 0\n"
                                        "Suspicious files     : 0\n"
                                        "Time                 : 13:14:15\n"
                                        "File ZORV.AVB is corrupted!\n"
                                        "Update or restore you antivirus base!\n"));
  EXPECT_TRUE(Report().ends_with("created report at:  21/12/2000 13:14:15 \r\n"));
}

TEST_P(RunScannerTest, FailingReportWriteGivesARuntimeErrorInsteadOfCode0) {
  platform::FaultPlatform faults(platform);
  // A report that already exists gets no new header, so the first write to fail is the created
  // stamp, after the banner.
  platform.AddFile(kReportName, "");
  faults.Fail(platform::Operation::kWrite, kReportName, memory_error::kNoSpace);
  EXPECT_EQ(RunOver(faults, {Path("nothing"), "/r"}), memory_error::kNoSpace);
  // The first line, the created stamp after the banner, ends the run there.
  EXPECT_EQ(platform.text().find("Virus database loading"), std::string::npos);
  EXPECT_EQ(platform.text().find("Time                 : "), std::string::npos);
  EXPECT_EQ(platform.errors(),
            "Runtime error " + std::to_string(memory_error::kNoSpace) + " at write report.txt\n");
}

// "--help", "-h" and "--version" alone answer on the console and end with
// 0: no title, banner, base, check of the program's own file or statistics.
TEST_P(RunScannerTest, HelpAndVersionAloneAnswerAndEndWith0) {
  const std::string usage =
      "<7>\n<7>Usage: \n<15>ZORVCL.EXE [Disk|Path|NetworkPatch|Filename] [/Options]\n"
      "<7>Disk: A: - Z: or *: for all hard drive \n<7>\n<7>Options:\n"
      "<7> /all    - scan all files\n"
      "<7> /ext    - scan only executable files (exe, com, dll, e.t.c.) \n"
      "<7> /e      - delete infected files \n"
      "<7> /h[1,2] - heuristic level (1 - default, 2 - maximum \"paranoidal\")\n"
      "<7> /o      - write OK messages \n<7> /r      - save report \n"
      "<7> /vl     - Generate Virus List\n<7>\n<7>";
  const std::string version = "zorvcl 3.00.220 (source " ZORV_SOURCE_DATE ")\n";
  // An empty argument is no argument, here as everywhere.
  for (const auto& [arguments, transcript] : std::vector<std::pair<Names, std::string>>{
           {{"--help"}, usage}, {{"-h"}, usage}, {{"", "-h"}, usage}, {{"--version"}, version}}) {
    // The platform gathers the output of all four runs, so only what this run added is compared.
    // Equality there also proves that nothing came before or after the answer.
    const std::size_t before = platform.transcript().size();
    EXPECT_EQ(Run(arguments), 0) << arguments.back();
    EXPECT_EQ(platform.transcript().substr(before), transcript) << arguments.back();
  }
  EXPECT_EQ(platform.errors(), "");
  EXPECT_TRUE(scanner.scanned.empty());
  EXPECT_FALSE(platform.Exists(kReportName));
}

// Any other spelling or company makes them words of an ordinary run.
TEST_P(RunScannerTest, HelpAndVersionWithOthersOrOtherwiseSpelledRunAsUsual) {
  // Each case breaks one condition: a second argument, upper case, or a single dash before the
  // long word. The run then starts with its title and, as these words name no file, scans the
  // program's own file alone.
  for (const Names& arguments : std::vector<Names>{
           {"--help", "/r"}, {"/r", "-h"}, {"--HELP"}, {"-H"}, {"--version", "--help"}, {"-version"}}) {
    scanner.scanned.clear();
    const std::size_t before = platform.transcript().size();
    EXPECT_EQ(Run(arguments), 0) << arguments.front();
    EXPECT_TRUE(platform.transcript().substr(before).starts_with("<title:Zorv! 3.00.220 >\n"))
        << arguments.front();
    EXPECT_EQ(scanner.scanned, Names{kProgram}) << arguments.front();
  }
}

INSTANTIATE_TEST_SUITE_P(NamingProfiles, RunScannerTest, kEachProfile, ProfileName);

}  // namespace
}  // namespace zorv::app::testing
