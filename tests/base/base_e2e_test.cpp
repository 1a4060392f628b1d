// The built zorvcl loading bases that the built zorvbase made, in a
// temporary folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "base/base_date.h"
#include "base/base_image.h"
#include "test_support.h"

namespace zorv::base {
namespace {

using testing::ProcessResult;
using testing::RunProcess;
using testing::TempFolder;

const std::string kSquare = "\xE2\x96\xA0";  // code page 437 byte 0xFE on a UTF-8 console
const std::string kCorrupted = "File ZORV.AVB is corrupted!\nUpdate or restore you antivirus base!\n";
const std::string kOutdated = "\a*** Antivirus base is outdate *** ";

// Records differ only in their name; the samples and checks are the same for all. The name goes
// between quotes as it is, so it must not hold a quote itself.
std::string RecordLine(const std::string& name) {
  return "record verdict=infected kind=dos name=\"" + name +
         "\" sample1=start offset1=0 length1=24 check1=0x1B2C3D4E lead=4D5A90 sample2=start "
         "offset2=60 length2=4 check2=0x0A1B2C3D\n";
}

// The default date lies far in the future, so the age warning stays away from tests that are not
// about it, whatever day they run on. An empty list of names gives a source without records.
std::string Source(const std::vector<std::string>& names,
                   const std::string& dateLine = "date 2099-01-01") {
  std::string text = "update-text \"Dec 2000\"\nupdate-tag \"1.0\"\n" + dateLine + "\n";
  for (const auto& n : names) text += RecordLine(n);
  return text;
}

// Uses local time and turns the fields of std::tm into calendar numbers: its years count from 1900
// and its months from 0.
BaseDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {static_cast<std::uint16_t>(local.tm_year + 1900),
          static_cast<std::uint16_t>(local.tm_mon + 1), static_cast<std::uint16_t>(local.tm_mday)};
}

// The date line of a base date `days` before today by the day count: the
// previous month number with the day moved by the difference of the month
// terms, which is often no calendar date (month 0, day 32), so it is raw.
std::string DateDaysAgo(int days) {
  const BaseDate today = Today();
  const auto previous = static_cast<std::uint16_t>(today.month - 1);
  const int shift = DayNumber(0, today.month, 0) - DayNumber(0, previous, 0);
  // The day makes up for the month step. With today on day 31, month terms 30 apart and 29 days
  // wanted, it becomes 31 + 30 - 29 = 32, which an ordinary date line could not express.
  const BaseDate date{today.year, previous, static_cast<std::uint16_t>(today.day + shift - days)};
  // Checks the constructed date against the library's own age count first, so a wrong date fails
  // here and not as a puzzling warning test.
  EXPECT_EQ(BaseAgeDays(today, date), days);
  char text[40];
  // The longest possible text, with three numbers of five digits, takes 26 characters and the
  // terminator, so 40 bytes are enough.
  std::snprintf(text, sizeof text, "date-raw %u %u %u", unsigned{date.year}, unsigned{date.month},
                unsigned{date.day});
  return text;
}

// Build puts base files into the temporary folder, and Scan runs zorvcl with that folder as its
// working directory, where it finds the bases and leaves report.txt. The scanned subfolder stays
// empty, so the results depend on the base alone. Build comes before Scan.
class BaseEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { dir_.MakeDir("target"); }

  void Build(const std::string& source, const std::vector<std::string>& extra = {}) {
    dir_.Write("base.src", source);
    std::vector<std::string> command = {testing::ZorvbasePath(), "build", dir_ / "base.src",
                                        dir_.path()};
    command.insert(command.end(), extra.begin(), extra.end());
    const ProcessResult built = RunProcess(command, dir_.path());
    // A fatal failure leaves only Build, not the test that called it, so later checks of that test
    // still run and may fail too.
    ASSERT_EQ(built.exitCode, 0) << built.err;
  }

  ProcessResult Scan(const std::vector<std::string>& options = {}) {
    std::vector<std::string> command = {testing::ZorvclPath(), dir_ / "target"};
    command.insert(command.end(), options.begin(), options.end());
    return RunProcess(command, dir_.path());
  }

  TempFolder dir_;
};

TEST_F(BaseEndToEnd, LoadedBaseShowsItsCountTextsAndVirusList) {
  Build(Source({"Alpha", "Beta", "Gamma"}));
  const ProcessResult run = Scan({"/vl", "/r"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Virus: 3 " + kSquare + " Update: Dec 2000 [1.0]\n"), std::string::npos)
      << run.out;
  // The dot stands directly before the first name on the console; the report checked below has the
  // same list without it.
  EXPECT_NE(run.out.find(".Alpha\nBeta\nGamma\n\n"), std::string::npos) << run.out;
  const std::string report = dir_.Read("report.txt");
  EXPECT_NE(report.find("\r\nAlpha\r\nBeta\r\nGamma\r\n\r\nVirus: 3  Update: Dec 2000 [1.0]\r\n"),
            std::string::npos)
      << report;
  EXPECT_FALSE(dir_.Exists("$zorv$.$$$"));
  EXPECT_EQ(run.out.find("outdate"), std::string::npos);
}

TEST_F(BaseEndToEnd, TwoBaseFilesAddUpAndHiddenOnesAreIgnored) {
  Build(Source({"Extra1", "Extra2"}), {"--name", "extra.avb"});
  Build(Source({"Hidden"}), {"--name", ".hidden.avb"});
  Build(Source({"Main"}));
  // Read-only bases and a read-only control file have to load as well. The expected count of 3 is
  // two records of extra.avb and one of zorv.avb; the hidden base would make it 4.
  dir_.SetMode("zorv.avb", 0444);
  dir_.SetMode("extra.avb", 0444);
  dir_.SetMode("zorv.klb", 0444);
  const ProcessResult run = Scan({"/vl"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Virus: 3 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(".Extra1\nExtra2\n\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(".Main\n\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Hidden"), std::string::npos) << run.out;
  // The virus list reaches a report only when one is written.
  EXPECT_FALSE(dir_.Exists("report.txt"));
}

TEST_F(BaseEndToEnd, EmptyBaseAndPartialRecord) {
  Build(Source({}));
  ProcessResult run = Scan();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Base not load! \n"), std::string::npos) << run.out;

  // The source ends with three bytes of an unfinished record. They neither count nor spoil the
  // base: the one whole record before them is still loaded.
  Build(Source({"Whole"}) + "partial 010203\n");
  run = Scan({"/r"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Virus: 1 "), std::string::npos) << run.out;
}

TEST_F(BaseEndToEnd, AgeWarningFromThirtyDays) {
  // 29 days is the last age without a warning and 30 the first with one. The warning does not stop
  // the run: the base still loads and the exit code stays 0.
  Build(Source({"A"}, DateDaysAgo(29)));
  ProcessResult run = Scan();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.find(kOutdated), std::string::npos) << run.out;

  Build(Source({"A"}, DateDaysAgo(30)));
  run = Scan();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find(kOutdated + "\n\nPlease update your base on zorv.invalid \n\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Virus: 1 "), std::string::npos) << run.out;
}

TEST_F(BaseEndToEnd, DamagedControlEndsWithCode25) {
  Build(Source({"A"}));
  const std::string klb = dir_.Read("zorv.klb");
  std::string lower = klb;
  // Lower-cases the 40 characters from 133 to 172 of the control file. The content differs in case
  // only and must still be refused, so the comparison has to stay case-sensitive.
  for (std::size_t i = 133; i < 173; ++i) lower[i] = static_cast<char>(std::tolower(lower[i]));
  std::string wrong = klb;
  // Picks between two letters so that the character is sure to change, whatever it was before.
  wrong[150] = wrong[150] == 'A' ? 'B' : 'A';
  for (const std::string& spoiled : {lower, wrong}) {
    dir_.Write("zorv.klb", spoiled);
    const ProcessResult run = Scan();
    EXPECT_EQ(run.exitCode, 25) << run.out;
    EXPECT_TRUE(run.out.ends_with(kCorrupted)) << run.out;
    EXPECT_EQ(run.out.find("Virus: "), std::string::npos);
  }
  // A missing control file ends the same way as a wrong one, with code 25 and the corrupted
  // message, and not with a run-time error.
  std::filesystem::remove(dir_ / "zorv.klb");
  const ProcessResult run = Scan();
  EXPECT_EQ(run.exitCode, 25) << run.out;
  EXPECT_TRUE(run.out.ends_with(kCorrupted)) << run.out;
}

TEST_F(BaseEndToEnd, MissingMainBaseBesideAnotherIsARunTimeError) {
  Build(Source({"A"}));
  std::filesystem::rename(dir_ / "zorv.avb", dir_ / "other.avb");  // the control file stays
  const ProcessResult run = Scan();
  // Code 2 is the error number of the failed open, not the 25 of a damaged base: another base in
  // the folder does not replace zorv.avb.
  EXPECT_EQ(run.exitCode, 2) << run.out;
  EXPECT_NE(run.err.find("Runtime error 2 at open zorv.avb"), std::string::npos) << run.err;
}

TEST_F(BaseEndToEnd, StreamEndingFarTooEarlyIsADamagedBaseAndLeavesNoTemporaryFile) {
  Build(Source({"A"}));
  std::string avb = dir_.Read("zorv.avb");
  // The four bytes from 143 hold a length with its lowest byte first, so FF FF FF 7F reads as
  // 0x7FFFFFFF.
  avb[143] = avb[144] = avb[145] = '\xFF';
  avb[146] = '\x7F';  // 2^31 - 1 bytes claimed
  dir_.Write("zorv.avb", avb);
  const ProcessResult run = Scan();
  EXPECT_EQ(run.exitCode, 25) << run.err;
  EXPECT_TRUE(run.out.ends_with(kCorrupted)) << run.out.substr(run.out.size() - 200);
  EXPECT_FALSE(dir_.Exists("$zorv$.$$$"));
}

// A link in the place of the temporary file, left there by anyone who can
// write into the base folder, is removed as an entry: what it points to
// stays as it was, the exclusive create makes a file of its own, and the
// base loads.
TEST_F(BaseEndToEnd, ALinkInThePlaceOfTheTemporaryFileIsNotFollowed) {
  namespace fs = std::filesystem;
  Build(Source({"A"}));
  dir_.Write("elsewhere/victim", "v");
  dir_.SetMode("elsewhere/victim", 0444);
  // The link's target is relative, so it is resolved from the folder that holds the link. The
  // victim is read-only, which lets the check below notice a mode change made through the link.
  fs::create_symlink("elsewhere/victim", dir_ / "$zorv$.$$$");
  const ProcessResult run = Scan();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("Virus: 1 "), std::string::npos) << run.out;
  EXPECT_EQ(dir_.Read("elsewhere/victim"), "v");
  EXPECT_EQ(fs::status(dir_ / "elsewhere/victim").permissions() & fs::perms::owner_write,
            fs::perms::none);
  // symlink_status looks at the entry itself; a plain exists would follow a link and judge its
  // target instead.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "$zorv$.$$$")));
}

// A folder in the place of the temporary file is no leftover of a run: it
// stays, and the loading ends with the create's run-time error.
TEST_F(BaseEndToEnd, AFolderInThePlaceOfTheTemporaryFileIsARunTimeError) {
  Build(Source({"A"}));
  dir_.MakeDir("$zorv$.$$$/inside");
  const ProcessResult run = Scan();
  // The exit code repeats the error number in the message; on Linux 17 says that the entry already
  // exists. The subfolder inside shows that nothing was emptied on the way.
  EXPECT_EQ(run.exitCode, 17);
  EXPECT_EQ(run.err, "Runtime error 17 at create $zorv$.$$$\n");
  EXPECT_TRUE(dir_.Exists("$zorv$.$$$/inside"));
}

// Starts zorvcl on a large base, waits until the temporary file exists and
// interrupts it there.
TEST_F(BaseEndToEnd, InterruptDuringLoadingRemovesTheTemporaryFile) {
  std::vector<std::uint8_t> content;
  // Fills 24 MiB with letters and a line feed once in every 98 bytes, at i = 3, 101, 199 and so
  // on. The size keeps the loading busy long enough for the temporary file to be caught.
  for (std::size_t i = 0; content.size() < (24u << 20); ++i) {
    content.push_back(static_cast<std::uint8_t>(i % 98 == 3 ? 10 : 'A' + i % 98 % 26));
  }
  std::vector<std::uint8_t> file;
  std::string error;
  ASSERT_TRUE(MakeBaseFile(content, {}, &file, &error)) << error;
  dir_.Write("zorv.avb", std::string(file.begin(), file.end()));

  const std::string program = testing::ZorvclPath();
  const std::string target = dir_ / "target";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child leaves through _exit on each failure, so it never runs the test program's own
  // cleanup, which would include removing the shared temporary folder. Code 127 tells a failed
  // start from the expected 130.
  if (pid == 0) {
    if (chdir(dir_.path().c_str()) != 0) _exit(127);
    if (freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
    execl(program.c_str(), program.c_str(), target.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  bool seen = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!seen && std::chrono::steady_clock::now() < deadline) {
    seen = dir_.Exists("$zorv$.$$$");
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The signal is sent and the child waited for before `seen` is asserted, so no process is left
  // behind when the file never appeared.
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(seen) << "the temporary file never appeared";
  // The program has to end by itself after the signal rather than be killed by it, since only then
  // can it remove the file. 130 is 128 plus 2, the number of SIGINT.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_FALSE(dir_.Exists("$zorv$.$$$"));
}

}  // namespace
}  // namespace zorv::base
