// The commands of zorvbase over the host's files, in a scratch folder.
#include "tools/zorvbase_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/control_record.h"
#include "base/digest_text.h"
#include "base/sha1.h"
#include "test_support.h"
#include "tools/base_source.h"

namespace zorv::tools {
namespace {

// Written in the canonical form, so a dump can be compared with this text character by character.
// The number only goes into the name, which keeps records apart: RecordLine(9) is named
// Dos.Sample9.
std::string RecordLine(int i) {
  return "record verdict=infected kind=dos name=\"Dos.Sample" + std::to_string(i) +
         "\" sample1=start offset1=0 length1=24 check1=0x1B2C3D4E lead=4D5A900000000000000000000000000000000000 "
         "sample2=start offset2=60 length2=4 check2=0x0A1B2C3D";
}

// The third record carries what a plain one lacks: numbers in place of words, a name length of 99
// beyond the 50 bytes of text, byte63 and reserved bytes. With the two partial bytes the content
// is 3 * 98 + 2 = 296 bytes.
const std::string kSource = "update-text \"Dec 2000\"\nupdate-tag \"1.0\"\ndate 2000-12-20\n" +
                            RecordLine(1) + "\n" + RecordLine(2) +
                            "\nrecord verdict=7 kind=3 name=\"Odd\" namelen=99 sample1=2 offset1=1 "
                            "length1=2 check1=0 byte63=1 lead=FF sample2=4 offset2=5 length2=6 "
                            "check2=7 reserved=0102\npartial 00FF\n";

// GoogleTest makes a new fixture object for each test, so each one starts with an empty folder of
// its own.
class ZorvbaseCommands : public ::testing::Test {
 protected:
  // Clears both streams first, so they hold the text of the latest command only. A test that needs
  // earlier output has to copy it before the next call. The arguments leave out the program name.
  int Run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return RunZorvbase(args, out_, err_);
  }

  zorv::testing::TempFolder dir_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(ZorvbaseCommands, BuildDumpBuildIsByteIdentical) {
  dir_.Write("a.src", kSource);
  // The folder "one" does not exist yet; build has to create it.
  ASSERT_EQ(Run({"build", dir_ / "a.src", dir_ / "one"}), kToolOk) << err_.str();
  ASSERT_EQ(Run({"dump", dir_ / "one/zorv.avb"}), kToolOk) << err_.str();
  // Kept as a copy, because the following Run empties out_.
  const std::string dumped = out_.str();
  dir_.Write("b.src", dumped);
  ASSERT_EQ(Run({"build", dir_ / "b.src", dir_ / "two"}), kToolOk) << err_.str();
  // The comparison is between the two builds, not with kSource, whose spelling need not be
  // canonical. Whatever the dump loses or alters would show up here as different bytes.
  EXPECT_EQ(dir_.Read("one/zorv.avb"), dir_.Read("two/zorv.avb"));
  EXPECT_EQ(dir_.Read("one/zorv.klb"), dir_.Read("two/zorv.klb"));
  ASSERT_EQ(Run({"dump", dir_ / "two/zorv.avb"}), kToolOk);
  EXPECT_EQ(out_.str(), dumped);
  EXPECT_NE(dumped.find("namelen=99"), std::string::npos);
  EXPECT_NE(dumped.find("partial 00FF\n"), std::string::npos);
  // The temporary names used while writing must be gone after a successful build.
  EXPECT_FALSE(dir_.Exists("one/zorv.avb.partial"));
  EXPECT_FALSE(dir_.Exists("one/zorv.klb.partial"));
}

TEST_F(ZorvbaseCommands, ControlFileHoldsDigestTextsAndDate) {
  dir_.Write("a.src", kSource);
  ASSERT_EQ(Run({"build", dir_ / "a.src", dir_.path()}), kToolOk) << err_.str();
  const std::string avb = dir_.Read("zorv.avb");
  const std::string klb = dir_.Read("zorv.klb");
  // Asserted before the copy, since a longer file would be written past the end of the fixed-size
  // array.
  ASSERT_EQ(klb.size(), base::kControlRecordSize);
  base::ControlRecordBytes bytes{};
  std::copy(klb.begin(), klb.end(), bytes.begin());
  const auto control = base::BaseControlRecord::Decode(bytes);
  // The digest is taken over the entire base file as it lies on disk, including its leading block,
  // and must equal the text stored in the control file.
  base::Sha1 sha;
  sha.Update({reinterpret_cast<const std::uint8_t*>(avb.data()), avb.size()});
  EXPECT_EQ(control.digestText, base::DigestText(sha.Finish()));
  EXPECT_EQ(control.updateText, "Dec 2000");
  EXPECT_EQ(control.updateTag, "1.0");
  EXPECT_EQ(control.baseDate.year, 2000);
  EXPECT_EQ(control.baseDate.month, 12);
  EXPECT_EQ(control.baseDate.day, 20);
  // Decoded length after the leading block: three records and two bytes.
  EXPECT_EQ(static_cast<unsigned char>(avb[143]) | static_cast<unsigned char>(avb[144]) << 8,
            3 * 98 + 2);
  EXPECT_EQ(avb.substr(0, 15), "Zorv virus base");
}

TEST_F(ZorvbaseCommands, NamedBuildWritesOnlyThatFileAndDumpsFromItsOwnBlock) {
  dir_.Write("a.src", kSource);
  // This source has no date line, which a build with --name accepts, unlike a build of the main
  // base.
  dir_.Write("x.src", "update-text \"Extra\"\n" + RecordLine(9) + "\n");
  ASSERT_EQ(Run({"build", dir_ / "a.src", dir_.path()}), kToolOk) << err_.str();
  // Saved so that the named build can be shown to leave the main base's control file as it was.
  const std::string klb = dir_.Read("zorv.klb");
  ASSERT_EQ(Run({"build", dir_ / "x.src", dir_.path(), "--name", "extra.avb"}), kToolOk)
      << err_.str();
  EXPECT_EQ(dir_.Read("zorv.klb"), klb);
  // The control file beside it does not cover it, so its own header shows.
  ASSERT_EQ(Run({"dump", dir_ / "extra.avb"}), kToolOk) << err_.str();
  EXPECT_EQ(out_.str(), "update-text \"Extra\"\nupdate-tag \"\"\n" + RecordLine(9) + "\n");
  ASSERT_EQ(Run({"dump", dir_ / "zorv.avb"}), kToolOk);
  // The three header lines take 23 + 17 + 16 = 56 characters. They still come out complete after
  // the second build in the same folder.
  EXPECT_EQ(out_.str().substr(0, 56), "update-text \"Dec 2000\"\nupdate-tag \"1.0\"\ndate 2000-12-20\n");
}

TEST_F(ZorvbaseCommands, DumpTakesTheHeaderFromTheControlFileThatCoversTheBase) {
  dir_.Write("a.src", kSource);
  ASSERT_EQ(Run({"build", dir_ / "a.src", dir_.path()}), kToolOk);
  std::string klb = dir_.Read("zorv.klb");
  // Only the control file is altered, so an X in the dump can have come from nowhere else. The
  // base file stays as it was and its digest still matches, which is what keeps the control file
  // in use.
  klb[184] = 'X';  // the update text, which the digest does not cover
  dir_.Write("zorv.klb", klb);
  ASSERT_EQ(Run({"dump", dir_ / "zorv.avb"}), kToolOk);
  EXPECT_EQ(out_.str().substr(0, 23), "update-text \"Xec 2000\"\n");
}

TEST_F(ZorvbaseCommands, DateOptionReplacesTheSourceDateAndAMainBuildNeedsOne) {
  dir_.Write("nodate.src", RecordLine(1) + "\n");
  // A missing date counts as a failed build, not as wrong usage: the command itself is well
  // formed. Nothing may be written in that case.
  EXPECT_EQ(Run({"build", dir_ / "nodate.src", dir_.path()}), kToolFailed);
  EXPECT_NE(err_.str().find("no date line"), std::string::npos) << err_.str();
  EXPECT_FALSE(dir_.Exists("zorv.avb"));
  ASSERT_EQ(Run({"build", dir_ / "nodate.src", dir_.path(), "--date", "2024-02-29"}), kToolOk);
  ASSERT_EQ(Run({"dump", dir_ / "zorv.avb"}), kToolOk);
  EXPECT_NE(out_.str().find("date 2024-02-29\n"), std::string::npos);
}

// A control file's date fields hold any three numbers; dump writes the
// ones no calendar has as date-raw, so that building the dump gives the same
// bytes.
TEST_F(ZorvbaseCommands, DumpBuildKeepsDatesThatNoCalendarHas) {
  const struct {
    std::uint16_t year, month, day;
    const char* line;
  } cases[] = {
      {2026, 2, 30, "date-raw 2026 2 30\n"},
      {2026, 13, 45, "date-raw 2026 13 45\n"},
      {2026, 1, 0, "date-raw 2026 1 0\n"},
      {0, 0, 0, "date-raw 0 0 0\n"},
      {65535, 65535, 65535, "date-raw 65535 65535 65535\n"},
      {2024, 2, 29, "date 2024-02-29\n"},
  };
  // Each round builds into the same two folders, so from the second round on existing files are
  // replaced as well.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    dir_.Write("raw.src", std::string(c.line) + RecordLine(1) + "\n");
    ASSERT_EQ(Run({"build", dir_ / "raw.src", dir_ / "built"}), kToolOk) << err_.str();
    const std::string klb = dir_.Read("built/zorv.klb");
    ASSERT_EQ(klb.size(), base::kControlRecordSize);
    // The date is stored as three 16-bit numbers, low byte first, from offset 202 on. The year
    // 2026 is 0x07EA, so byte 202 holds 0xEA and byte 203 holds 0x07.
    EXPECT_EQ(static_cast<std::uint8_t>(klb[202]) | static_cast<std::uint8_t>(klb[203]) << 8, c.year);
    EXPECT_EQ(static_cast<std::uint8_t>(klb[204]) | static_cast<std::uint8_t>(klb[205]) << 8, c.month);
    EXPECT_EQ(static_cast<std::uint8_t>(klb[206]) | static_cast<std::uint8_t>(klb[207]) << 8, c.day);

    ASSERT_EQ(Run({"dump", dir_ / "built/zorv.avb"}), kToolOk) << err_.str();
    EXPECT_NE(out_.str().find("\n" + std::string(c.line)), std::string::npos) << out_.str();
    dir_.Write("dumped.src", out_.str());
    ASSERT_EQ(Run({"build", dir_ / "dumped.src", dir_ / "rebuilt"}), kToolOk) << err_.str();
    // The control file is where a changed date would show, so it is compared along with the base.
    EXPECT_EQ(dir_.Read("rebuilt/zorv.klb"), klb);
    EXPECT_EQ(dir_.Read("rebuilt/zorv.avb"), dir_.Read("built/zorv.avb"));
  }
}

// The option is stricter than a source file, which can still state a date such as 2026-02-30
// through date-raw.
TEST_F(ZorvbaseCommands, DateOptionTakesOnlyCalendarDates) {
  dir_.Write("nodate.src", RecordLine(1) + "\n");
  for (const char* date : {"2026-13-45", "2026-02-30", "2026-02-29", "2026-00-01", "2026-01-00",
                           "soon"}) {
    SCOPED_TRACE(date);
    EXPECT_EQ(Run({"build", dir_ / "nodate.src", dir_.path(), "--date", date}), kToolUsage);
    // Compares the first line of the error text, line end included; the usage text follows it.
    EXPECT_EQ(err_.str().substr(0, err_.str().find('\n') + 1),
              "zorvbase: --date: \"" + std::string(date) +
                  "\" is no calendar date; the form is YEAR-MONTH-DAY, such as 2024-02-29\n");
    EXPECT_NE(err_.str().find("usage: zorvbase"), std::string::npos);
    EXPECT_FALSE(dir_.Exists("zorv.klb"));
  }
  // A month of one digit is accepted and comes back padded, as 2000-02-29.
  ASSERT_EQ(Run({"build", dir_ / "nodate.src", dir_.path(), "--date", "2000-2-29"}), kToolOk)
      << err_.str();
  ASSERT_EQ(Run({"dump", dir_ / "zorv.avb"}), kToolOk);
  EXPECT_NE(out_.str().find("\ndate 2000-02-29\n"), std::string::npos);
}

// Help is asked for: the usage on standard output and success. Arguments
// that fit no command: the same usage on standard error and the usage code.
TEST_F(ZorvbaseCommands, HelpGoesToStandardOutputAndMistakesToStandardError) {
  for (const char* help : {"--help", "-h"}) {
    EXPECT_EQ(Run({help}), kToolOk) << help;
    // Searching backwards from position 0 can match only at the very start, so this tests how the
    // text begins.
    EXPECT_EQ(out_.str().rfind("usage: zorvbase build SOURCE OUTDIR", 0), 0u) << out_.str();
    EXPECT_NE(out_.str().find("zorvbase --help\n"), std::string::npos);
    EXPECT_TRUE(err_.str().empty()) << err_.str();
  }
  // The text left by the last help call becomes the reference for the error cases and for the
  // built program.
  const std::string usage = out_.str();
  // Covers no arguments at all, an unknown command, help with something after it, and a capital H.
  // The exact comparison below also means that no further message is printed with the usage.
  for (const std::vector<std::string>& wrong :
       std::vector<std::vector<std::string>>{{}, {"bogus"}, {"--help", "extra"}, {"-H"}}) {
    EXPECT_EQ(Run(wrong), kToolUsage);
    EXPECT_TRUE(out_.str().empty());
    EXPECT_EQ(err_.str(), usage);
  }
  // The built program, as a user runs it.
  for (const char* help : {"--help", "-h"}) {
    // Runs the real executable, so the exit status and the two output streams are checked as the
    // system delivers them, not just as RunZorvbase returns them.
    const testing::ProcessResult run = testing::RunProcess({testing::ZorvbasePath(), help}, dir_.path());
    EXPECT_EQ(run.exitCode, 0) << help;
    EXPECT_EQ(run.out, usage);
    EXPECT_TRUE(run.err.empty()) << run.err;
  }
  const testing::ProcessResult wrong = testing::RunProcess({testing::ZorvbasePath()}, dir_.path());
  EXPECT_EQ(wrong.exitCode, kToolUsage);
  EXPECT_TRUE(wrong.out.empty());
  EXPECT_EQ(wrong.err, usage);
}

TEST_F(ZorvbaseCommands, EmptySourceBuildsAnEmptyBase) {
  dir_.Write("empty.src", "date 2001-01-01\n");
  ASSERT_EQ(Run({"build", dir_ / "empty.src", dir_.path()}), kToolOk) << err_.str();
  // The leading block takes 143 bytes and the decoded length after it 4 more. An empty base adds
  // nothing to these 147 bytes.
  EXPECT_EQ(dir_.Read("zorv.avb").size(), 147u);
  ASSERT_EQ(Run({"dump", dir_ / "zorv.avb"}), kToolOk);
  EXPECT_EQ(out_.str(), "update-text \"\"\nupdate-tag \"\"\ndate 2001-01-01\n");
}

TEST_F(ZorvbaseCommands, FailuresExitNonZeroAndLeaveNothingBehind) {
  dir_.Write("bad.src", "date 2001-01-01\n" + RecordLine(1) + "\nrecord kind=1\n");
  EXPECT_EQ(Run({"build", dir_ / "bad.src", dir_ / "out"}), kToolFailed);
  EXPECT_NE(err_.str().find("bad.src:3: "), std::string::npos) << err_.str();
  EXPECT_FALSE(dir_.Exists("out/zorv.avb"));

  EXPECT_EQ(Run({"build", dir_ / "missing.src", dir_.path()}), kToolFailed);
  EXPECT_EQ(err_.str(), "zorvbase: cannot open " + (dir_ / "missing.src") + ": " +
                            std::generic_category().message(ENOENT) + "\n");

  dir_.Write("good.src", kSource);
  // The output folder would have to lie below a regular file, so it cannot be created.
  EXPECT_EQ(Run({"build", dir_ / "good.src", dir_ / "good.src/folder"}), kToolFailed);
  EXPECT_NE(err_.str().find("good.src/folder"), std::string::npos) << err_.str();

  dir_.Write("short.avb", std::string(100, 'x'));
  EXPECT_EQ(Run({"dump", dir_ / "short.avb"}), kToolFailed);
  EXPECT_NE(err_.str().find("shorter than"), std::string::npos) << err_.str();

  // A stream that claims 2^31 - 1 bytes but holds a single byte.
  std::string truncated(143, '\0');
  truncated += std::string("\xFF\xFF\xFF\x7F", 4) + "\x00";
  dir_.Write("truncated.avb", truncated);
  EXPECT_EQ(Run({"dump", dir_ / "truncated.avb"}), kToolFailed);
  EXPECT_NE(err_.str().find("damaged"), std::string::npos) << err_.str();

  // From here on the two failure codes are set apart: a folder given as a base is a failed
  // command, while an unknown command, a missing output folder or a bad --date is wrong usage.
  EXPECT_EQ(Run({"dump", dir_.path()}), kToolFailed);
  EXPECT_EQ(Run({"bogus"}), kToolUsage);
  EXPECT_EQ(Run({"build", dir_ / "good.src"}), kToolUsage);
  EXPECT_EQ(Run({"build", dir_ / "good.src", dir_.path(), "--date", "soon"}), kToolUsage);
}

TEST_F(ZorvbaseCommands, AnUnwritableTargetLeavesTheOldFilesAndNoPartialOnes) {
  dir_.Write("a.src", kSource);
  ASSERT_EQ(Run({"build", dir_ / "a.src", dir_.path()}), kToolOk);
  const std::string avb = dir_.Read("zorv.avb");
  // A directory in the place of the control file's temporary name.
  dir_.MakeDir("zorv.klb.partial");
  // This source has no records, so its base would differ from the saved one if it took that file's
  // place.
  dir_.Write("b.src", "date 2002-02-02\n");
  EXPECT_EQ(Run({"build", dir_ / "b.src", dir_.path()}), kToolFailed);
  // The base must not be replaced when its control file cannot be written, as the old control file
  // holds the digest of the old base. The new base's temporary file has to be removed too.
  EXPECT_EQ(dir_.Read("zorv.avb"), avb);
  EXPECT_FALSE(dir_.Exists("zorv.avb.partial"));
}

}  // namespace
}  // namespace zorv::tools
