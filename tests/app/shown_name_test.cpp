// Names as lines and the report show them: on POSIX every terminal control
// of a name is written as "?" (progress, verdict, deletion, OK and walk
// problem lines, the program's own file, the run-time error line, the
// report), while the file itself is scanned and deleted by its real name;
// under Win32 names show as they are. And the progress name cut to the
// console's width, with a line of the file's own written whole.
#include <gtest/gtest.h>

#include "app/file_outcome.h"
#include "app/walk.h"
#include "app_fixture.h"
#include "common/utf8_text.h"

namespace zorv::app::testing {
namespace {

struct ShownCase {
  std::string name;  // an entry name with ".com" to come
  std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.name); }

const ShownCase kShownCases[] = {
    {"clear\x1b[2J\x1b[Hscreen", "clear?[2J?[Hscreen"},            // ESC sequences
    {"up\x1b[1A\x1b[2Kwipe", "up?[1A?[2Kwipe"},                     // cursor up, erase line
    {"title\x1b]0;owned\x07", "title?]0;owned?"},                   // OSC, ended by BEL
    {"csi\xc2\x9b" "31m", "csi?31m"},                               // CSI as UTF-8
    {"lone\x9b" "31m", "lone?31m"},                                 // CSI as a lone byte
    {"line\nfeed\rreturn", "line?feed?return"},                     // line feed, carriage return
    {"tab\tdel\x7f" "nul", "tab?del?nul"},
    {"c1\xc2\x80\xc2\x9f" "end", "c1??end"},                        // first and last C1 control
    {"caf\xc3\xa9 \xe2\x82\xac \xd0\x81 \xc2\xa0 \xf0\x9f\x98\x80",  // é € Ё NBSP and a 4-byte one
     "caf\xc3\xa9 \xe2\x82\xac \xd0\x81 \xc2\xa0 \xf0\x9f\x98\x80"},
    // Invalid UTF-8: only the bytes 0x80 to 0x9F turn into "?".
    {"over\xc0\x9b", "over\xc0?"},                                  // overlong CSI
    {"cut\xe2\x82", "cut\xe2?"},                                    // sequence cut short
    {"sur\xed\xa0\x80", "sur\xed\xa0?"},                            // surrogate
    {"high\xff\xfe\xa9", "high\xff\xfe\xa9"},                       // bytes of no sequence
};

class ShownNameFixture : public OperationTest {
 protected:
  explicit ShownNameFixture(NamingProfile profile) : OperationTest(profile) {
    run.options.report = true;
    OpenReport(run);
  }
  // The report after the header that OpenReport wrote.
  std::string Lines() const { return Report().substr(34); }
};

class ShownNameTest : public ShownNameFixture, public ::testing::WithParamInterface<ShownCase> {
 protected:
  ShownNameTest() : ShownNameFixture(NamingProfile::kPosix) {}
};

TEST_P(ShownNameTest, VerdictDeletionAndReportShowTheNameWithoutControls) {
  const ShownCase& c = GetParam();
  run.options.deleteInfected = true;
  const std::string real = Path(c.name + ".com");
  const std::string shown = Path(c.shown + ".com");
  File(c.name + ".com", "x");
  scanner.Give(c.name + ".com", Infected("Bad"));
  HandleNamed(run, real);

  EXPECT_EQ(scanner.scanned, Names{real});
  EXPECT_FALSE(platform.Exists(real));
  EXPECT_EQ(platform.text(), shown + " : infected Bad\n" + shown + " : infected file deleted \n");
  EXPECT_EQ(Lines(),
            " " + shown + " : infected Bad\r\n " + shown + " : infected file deleted \r\n");
}

TEST_P(ShownNameTest, OkLinesShowTheNameWithoutControls) {
  const ShownCase& c = GetParam();
  run.options.okMessages = true;
  File(c.name + ".com", "x");
  HandleNamed(run, Path(c.name + ".com"));
  EXPECT_EQ(platform.text(), Path(c.shown + ".com") + " : Ok!\n");
  EXPECT_EQ(Lines(), " " + Path(c.shown + ".com") + " : Ok!\r\n");
}

INSTANTIATE_TEST_SUITE_P(Names, ShownNameTest, ::testing::ValuesIn(kShownCases));

using ShownNameEachProfile = UnderEachProfile<ShownNameFixture>;

// Under POSIX the escape shows as "?"; under Win32 the name is as it is.
std::string Expected(NamingProfile profile, std::string_view name) {
  return profile == NamingProfile::kPosix ? common::WithoutTerminalControls(name)
                                          : std::string(name);
}

TEST_P(ShownNameEachProfile, WalkProblemLinesShowTheDirectory) {
  platform.AddDirectory(Path("walk/bad\x1b[2Jdir"));
  File("walk/bad\x1b[2Jdir/a.com", "x");
  faults.Fail(platform::Operation::kList, Native("dir/*"), memory_error::kAccessDenied);
  WalkPath(run, Path("walk"));
  const std::string line =
      Expected(GetParam(), Path("walk/bad\x1b[2Jdir/")) + " : I/O list error (13) ";
  EXPECT_EQ(platform.text(), line + "\n");
  EXPECT_EQ(Lines(), " " + line + "\r\n");
}

TEST_P(ShownNameEachProfile, TheRunTimeErrorLineShowsItsName) {
  EXPECT_EQ(platform::RunToExit([&] { RuntimeError(run, 5, "open", "ba\x1b[Hse\nname"); }), 5);
  EXPECT_EQ(platform.errors(),
            "Runtime error 5 at open " + Expected(GetParam(), "ba\x1b[Hse\nname") + "\n");
}

INSTANTIATE_TEST_SUITE_P(NamingProfiles, ShownNameEachProfile, kEachProfile, ProfileName);

using OwnFileTest = UnderEachProfile<AppTest>;

TEST_P(OwnFileTest, TheCheckOfTheProgramsOwnFileShowsItsName) {
  program = "C:\\ZORV\x1b]0;owned\x07.EXE";
  EXPECT_EQ(Run({Path("nothing")}), 0);
  EXPECT_EQ(scanner.scanned, Names{program});
  EXPECT_NE(platform.text().find(Expected(GetParam(), program) + "  : Ok\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(NamingProfiles, OwnFileTest, kEachProfile, ProfileName);

// The progress name on a console of a given width: the whole name when it
// fits in one column less than the width, otherwise its first characters
// that do (a UTF-8 sequence is one character, two columns when it is
// wide); no width, no cut.
struct FitCase {
  std::size_t width;
  std::string name;
  std::string fitted;
};

TEST(FitToConsoleWidthTest, CutsToOneColumnLessThanTheWidth) {
  const FitCase cases[] = {
      {0, std::string(300, 'a'), std::string(300, 'a')},
      {11, "0123456789", "0123456789"},
      {10, "0123456789", "012345678"},
      {4, "0123456789", "012"},
      {1, "0123456789", ""},
      {5, "\xc3\xa9\xe2\x82\xac\xd0\x81\xc3\xa9\xc3\xa9", "\xc3\xa9\xe2\x82\xac\xd0\x81\xc3\xa9"},
      {4, "ab\xe2\x82\xac" "cd", "ab\xe2\x82\xac"},
      {3, "a\xff\xfe" "b", "a\xff"},  // a byte of no sequence is one character
      // CJK: two columns each; a wide one would pass the last column.
      {5, "\xe4\xb8\xad\xe6\x96\x87\xe5\x90\x8d.com", "\xe4\xb8\xad\xe6\x96\x87"},
      {5, "a\xe4\xb8\xad\xe4\xb8\xad", "a\xe4\xb8\xad"},
      {6, "a\xea\xb0\x80" "b\xef\xbc\xa1", "a\xea\xb0\x80" "b"},  // Hangul, fullwidth A
      {4, "ab\xf0\x9f\x98\x80" "cd", "ab"},  // an emoji
      {5, "ab\xf0\x9f\x98\x80" "cd", "ab\xf0\x9f\x98\x80"},
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(FitToConsoleWidth(c.name, c.width), c.fitted) << c.width << " " << c.name;
  }
}

// One file on a console of a given width, with or without OK messages:
// what the console gets. In `transcript` "{cut}" stands for the name cut to
// the width and "{name}" for the whole name.
struct CutCase {
  const char* what;
  std::size_t width;  // kFits: one column more than the name
  bool okMessages;
  engine::ScanResult result;
  std::string transcript;
};

constexpr std::size_t kFits = 0;

const CutCase kCutCases[] = {
    {"a verdict line is written whole", 10, false, Infected("Bad"),
     "<clr>{cut}\r<clr>{name}<15> : infected Bad\n<7>"},
    {"an OK line is written whole", 10, true, {}, "<clr>{cut}<15><7>\r<clr>{name} : Ok!\n"},
    // A file that could not be read gets its verdict line, then its OK line
    // as on a wide console: the OK text alone, on the next line.
    {"an OK line after a verdict line is not written again", 10, true,
     {engine::Finding::kOpenFailed, {}, 13},
     "<clr>{cut}\r<clr>{name}<15> : I/O open error (13) \n<7> : Ok!\n"},
    {"a clean file leaves the cut name for the next", 10, false, {}, "<clr>{cut}<15><7>\r"},
    {"a name that fits is not written twice", kFits, true, Infected("Bad"),
     "<clr>{name}<15> : infected Bad\n<7>"},
};

std::string Replaced(std::string text, std::string_view mark, const std::string& by) {
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size())) {
    text.replace(at, mark.size(), by);
  }
  return text;
}

using ProgressCutTest = UnderEachProfile<OperationTest>;

TEST_P(ProgressCutTest, ANarrowConsoleCutsTheNameAndWritesTheFilesOwnLinesWhole) {
  const std::string leaf = "twenty-one-bytes.com";
  const std::string name = Path(leaf);
  File(leaf, "x");
  for (const CutCase& c : kCutCases) {
    SCOPED_TRACE(c.what);
    const std::size_t width = c.width == kFits ? name.size() + 1 : c.width;
    platform.SetConsoleWidth(width);
    run.options.okMessages = c.okMessages;
    scanner.Give(leaf, c.result);
    const std::size_t before = platform.transcript().size();
    HandleNamed(run, name);
    const std::string expected =
        Replaced(Replaced(c.transcript, "{cut}", name.substr(0, width - 1)), "{name}", name);
    EXPECT_EQ(platform.transcript().substr(before), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(NamingProfiles, ProgressCutTest, kEachProfile, ProfileName);

}  // namespace
}  // namespace zorv::app::testing
