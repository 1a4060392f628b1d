#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "app/run_services.h"
#include "base/base_loader.h"
#include "base_fixture.h"
#include "platform/fault_platform.h"
#include "platform/test_platform.h"

namespace zorv::base {
namespace {

namespace fs = std::filesystem;
using platform::Operation;
using platform::RunToExit;

constexpr BaseDate kBaseDate{2000, 12, 20};
constexpr platform::LocalTime kFreshDay{2001, 1, 21, 10, 0, 0, 0};  // 29 days by the day count
constexpr platform::LocalTime kOldDay{2001, 1, 22, 10, 0, 0, 0};    // 30 days

const std::string kAgeWarning =
    "\n\a*** Antivirus base is outdate *** \n\nPlease update your base on zorv.invalid \n\n";
const std::string kCorrupted = "File ZORV.AVB is corrupted!\nUpdate or restore you antivirus base!\n";

std::size_t LeadingDots(const std::string& text) { return text.find_first_not_of('.'); }

// The console text with every run of loading dots at the start of a line
// written as "...".
std::string SqueezeDots(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '.' && lineStart) {
      if (i == 0 || text[i - 1] != '.') out += "...";
      continue;
    }
    out += text[i];
    lineStart = text[i] == '\n';
  }
  return out;
}

class BaseLoader : public ::testing::Test {
 protected:
  BaseLoader() : platform_(folder_.path().string()), faults_(platform_), run_(faults_) {
    app::InitRun(run_);
    platform_.SetNow(kFreshDay);
  }

  void Load() { base::LoadVirusBase(run_); }
  int LoadToExit() {
    return RunToExit([this] { base::LoadVirusBase(run_); });
  }
  void WithReport() {
    run_.options.report = true;
    Status status;
    run_.report.file = platform_.Create("report.txt", &status);
    ASSERT_TRUE(run_.report.file);
  }
  std::string ReportText() {
    if (run_.report.file) {
      EXPECT_TRUE(run_.report.file->Close().ok());
      run_.report.file.reset();
    }
    const auto bytes = folder_.Read("report.txt");
    return {bytes.begin(), bytes.end()};
  }
  std::string BaseBytes() const {
    return {run_.virusBase.data(), run_.virusBase.data() + run_.virusBase.size()};
  }
  // The console after the loading dots.
  std::string AfterDots() const {
    const std::size_t dots = std::min(LeadingDots(platform_.text()), platform_.text().size());
    return platform_.text().substr(dots);
  }

  using Status = platform::Status;
  ScratchFolder folder_;
  platform::TestPlatform platform_;
  platform::FaultPlatform faults_;
  app::RunContext run_;
};

TEST_F(BaseLoader, NoBaseFileLeavesCountMinusOneAndReadsNothing) {
  run_.options.virusList = true;
  Load();
  EXPECT_EQ(run_.recordCount, -1);
  EXPECT_EQ(run_.virusBase.size(), 0u);
  EXPECT_EQ(platform_.text(), "");
  EXPECT_TRUE(platform_.sleeps().empty());
}

TEST_F(BaseLoader, OneBaseIsDecodedCountedAndKeptInMemory) {
  const auto content = Records({"Alpha", "Beta", "Gamma"});
  folder_.WriteBase("zorv.avb", content, kBaseDate, "Dec 2000", "1.0");
  Load();
  EXPECT_EQ(run_.recordCount, 3);
  EXPECT_EQ(BaseBytes(), std::string(content.begin(), content.end()));
  EXPECT_EQ(run_.updateText, "Dec 2000");
  EXPECT_EQ(run_.updateTag, "1.0");
  // One read delivers the whole stream, then reads at the end of the file.
  EXPECT_GE(LeadingDots(platform_.text()), 2u);
  EXPECT_EQ(AfterDots(), "");
  EXPECT_FALSE(folder_.Exists("$zorv$.$$$"));
  EXPECT_EQ(platform_.removeOnInterrupt(), "");
  EXPECT_TRUE(platform_.sleeps().empty());
  // The readers' view: records in order, then a failed read.
  RecordBytes record{};
  run_.virusBase.Rewind();
  int read = 0;
  while (run_.virusBase.ReadRecord(record)) ++read;
  EXPECT_EQ(read, 3);
}

TEST_F(BaseLoader, VirusListGoesToConsoleAndReportWithAnEmptyLineAfterEachFile) {
  WithReport();
  run_.options.virusList = true;
  folder_.WriteBase("zorv.avb", Records({"Alpha", "Beta"}), kBaseDate);
  Load();
  EXPECT_EQ(AfterDots(), "Alpha\nBeta\n\n");
  EXPECT_EQ(ReportText(), "Alpha\r\nBeta\r\n\r\n");
}

TEST_F(BaseLoader, VirusListStaysOutOfTheReportWhenNoneIsWritten) {
  run_.options.virusList = true;
  folder_.WriteBase("zorv.avb", Records({"Alpha"}), kBaseDate);
  Load();
  EXPECT_EQ(AfterDots(), "Alpha\n\n");
  EXPECT_FALSE(folder_.Exists("report.txt"));
}

TEST_F(BaseLoader, TwoBaseFilesLoadInDirectoryOrderAndEachIsFollowedByTheControlCheck) {
  run_.options.virusList = true;
  platform_.SetNow(kOldDay);
  folder_.WriteBase("zorv.avb", Records({"Main1", "Main2"}), kBaseDate);
  folder_.WriteBase("extra.avb", Records({"Extra1"}), kBaseDate);
  Load();
  EXPECT_EQ(run_.recordCount, 3);
  const auto expected = Records({"Extra1", "Main1", "Main2"});
  EXPECT_EQ(BaseBytes(), std::string(expected.begin(), expected.end()));
  EXPECT_EQ(platform_.sleeps(), (std::vector<int>{2000, 2000}));
  EXPECT_EQ(SqueezeDots(platform_.text()),
            "...Extra1\n\n" + kAgeWarning + "...Main1\nMain2\n\n" + kAgeWarning);
}

TEST_F(BaseLoader, HiddenBaseFileIsIgnoredAndReadOnlyFilesLoad) {
  folder_.WriteBase("zorv.avb", Records({"Main"}), kBaseDate);
  folder_.WriteBase(".hidden.avb", Records({"Hidden1", "Hidden2"}), kBaseDate);
  fs::permissions("zorv.avb", fs::perms::owner_read | fs::perms::group_read);
  fs::permissions("zorv.klb", fs::perms::owner_read | fs::perms::group_read);
  Load();
  EXPECT_EQ(run_.recordCount, 1);
  EXPECT_EQ(run_.virusBase.size(), 98u);
}

TEST_F(BaseLoader, BasesDecodingToNothingOrToAPartialRecord) {
  run_.options.virusList = true;
  auto content = Records({"Whole"});
  content.insert(content.end(), {1, 2, 3});
  folder_.WriteBase("zorv.avb", content, kBaseDate);
  folder_.WriteBase("empty.avb", {}, kBaseDate);
  Load();
  EXPECT_EQ(run_.recordCount, 1);
  EXPECT_EQ(run_.virusBase.size(), 101u);  // the partial tail is kept, uncounted
  // empty.avb comes first: no stream is read for a length of 0, so no dots,
  // and only the empty line of its failed read.
  EXPECT_EQ(SqueezeDots(platform_.text()), "\n...Whole\n\n");
}

TEST_F(BaseLoader, AgeWarningFromThirtyDaysByTheDayCount) {
  folder_.WriteBase("zorv.avb", Records({"A"}), kBaseDate);
  Load();
  EXPECT_TRUE(platform_.sleeps().empty());
  EXPECT_EQ(AfterDots(), "");

  app::InitRun(run_);
  platform_.SetNow(kOldDay);
  Load();
  EXPECT_EQ(platform_.sleeps(), std::vector<int>{2000});
  EXPECT_TRUE(platform_.text().ends_with("." + kAgeWarning)) << platform_.text();
  EXPECT_EQ(run_.recordCount, 1);
}

TEST_F(BaseLoader, ControlFileFaultsEndTheRunWithCode25) {
  const struct {
    const char* what;
    std::function<void(ScratchFolder&)> spoil;
  } cases[] = {
      {"missing control file", [](ScratchFolder& f) { fs::remove(f.path() / "zorv.klb"); }},
      {"lower-case digest",
       [](ScratchFolder& f) {
         auto klb = f.Read("zorv.klb");
         for (std::size_t i = 133; i < 173; ++i) klb[i] = static_cast<std::uint8_t>(std::tolower(klb[i]));
         f.Write("zorv.klb", klb);
       }},
      {"wrong digest",
       [](ScratchFolder& f) {
         auto klb = f.Read("zorv.klb");
         klb[140] = klb[140] == '0' ? '1' : '0';
         f.Write("zorv.klb", klb);
       }},
      {"digest with more after it",
       [](ScratchFolder& f) {
         auto klb = f.Read("zorv.klb");
         klb[132] = 41;
         f.Write("zorv.klb", klb);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app::RunContext run(platform_);
    app::InitRun(run);
    folder_.WriteBase("zorv.avb", Records({"A", "B"}), kBaseDate);
    c.spoil(folder_);
    const std::size_t before = platform_.text().size();
    EXPECT_EQ(RunToExit([&] { base::LoadVirusBase(run); }), 25);
    EXPECT_TRUE(platform_.text().substr(before).ends_with(kCorrupted)) << platform_.text();
    EXPECT_EQ(run.virusBase.size(), 0u);  // released by the end of the run
    EXPECT_FALSE(folder_.Exists("$zorv$.$$$"));
  }
}

TEST_F(BaseLoader, MissingMainBaseBesideAnotherIsARunTimeError) {
  folder_.WriteBase("zorv.avb", Records({"A"}), kBaseDate);
  fs::rename("zorv.avb", "other.avb");
  EXPECT_EQ(LoadToExit(), ENOENT);
  EXPECT_EQ(platform_.errors(), "Runtime error 2 at open zorv.avb\n");
}

TEST_F(BaseLoader, ShortControlFileIsARunTimeError) {
  folder_.WriteBase("zorv.avb", Records({"A"}), kBaseDate);
  auto klb = folder_.Read("zorv.klb");
  klb.resize(209);
  folder_.Write("zorv.klb", klb);
  EXPECT_EQ(LoadToExit(), app::kShortRead);
  EXPECT_EQ(platform_.errors(), "Runtime error 100 at read zorv.klb\n");
}

TEST_F(BaseLoader, BaseFileShorterThanItsLengthFieldIsARunTimeError) {
  folder_.WriteBase("zorv.avb", Records({"A"}), kBaseDate);
  folder_.Write("zorv.avb", std::vector<std::uint8_t>(146, 0));
  EXPECT_EQ(LoadToExit(), app::kShortRead);
  EXPECT_EQ(platform_.errors(), "Runtime error 100 at read zorv.avb\n");
  EXPECT_FALSE(folder_.Exists("$zorv$.$$$"));
}

TEST_F(BaseLoader, StreamEndingFarTooEarlyIsADamagedBase) {
  // Claims 2^31 - 1 bytes, holds one stream byte: one "." for the read that
  // delivers it and one for each of the 4097 reads past the end.
  std::vector<std::uint8_t> file(143, 0);
  file.insert(file.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0x00});
  folder_.WriteBase("zorv.avb", {}, kBaseDate);
  folder_.Write("zorv.avb", file);
  EXPECT_EQ(LoadToExit(), 25);
  EXPECT_EQ(LeadingDots(platform_.text()), 1u + 4097u);
  EXPECT_TRUE(platform_.text().ends_with(kCorrupted));
  EXPECT_FALSE(folder_.Exists("$zorv$.$$$"));
  EXPECT_EQ(platform_.removeOnInterrupt(), "");
}

TEST_F(BaseLoader, IoFailuresWhileDecodingAreRunTimeErrorsAndRemoveTheTemporaryFile) {
  const struct {
    Operation op;
    const char* name;
    int code;
    const char* line;
  } cases[] = {
      {Operation::kOpen, "zorv.avb", EACCES, "Runtime error 13 at open zorv.avb\n"},
      {Operation::kRead, "zorv.avb", EIO, "Runtime error 5 at read zorv.avb\n"},
      {Operation::kCreate, "$zorv$", ENOSPC, "Runtime error 28 at create $zorv$.$$$\n"},
      {Operation::kWrite, "$zorv$", ENOSPC, "Runtime error 28 at write $zorv$.$$$\n"},
      {Operation::kClose, "$zorv$", EIO, "Runtime error 5 at close $zorv$.$$$\n"},
      {Operation::kClose, "zorv.klb", EIO, "Runtime error 5 at close zorv.klb\n"},
  };
  folder_.WriteBase("zorv.avb", Records({"A", "B"}), kBaseDate);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    platform::TestPlatform fresh(folder_.path().string());
    platform::FaultPlatform faults(fresh);
    faults.Fail(c.op, c.name, c.code);
    app::RunContext run(faults);
    app::InitRun(run);
    EXPECT_EQ(RunToExit([&] { base::LoadVirusBase(run); }), c.code);
    EXPECT_EQ(fresh.errors(), c.line);
    EXPECT_FALSE(folder_.Exists("$zorv$.$$$"));
  }
}

TEST_F(BaseLoader, AnOldTemporaryFileIsReplaced) {
  folder_.WriteBase("zorv.avb", Records({"A"}), kBaseDate);
  folder_.Write("$zorv$.$$$", std::vector<std::uint8_t>(5000, 'x'));
  fs::permissions("$zorv$.$$$", fs::perms::owner_read);
  Load();
  EXPECT_EQ(run_.recordCount, 1);
  EXPECT_EQ(run_.virusBase.size(), 98u);
  EXPECT_FALSE(folder_.Exists("$zorv$.$$$"));
}

TEST_F(BaseLoader, ALinkInThePlaceOfTheTemporaryFileIsNotFollowed) {
  folder_.WriteBase("zorv.avb", Records({"A"}), kBaseDate);
  fs::create_directory("elsewhere");
  folder_.Write("elsewhere/victim", {'v'});
  fs::permissions("elsewhere/victim", fs::perms::owner_read);
  fs::create_symlink("elsewhere/victim", "$zorv$.$$$");
  const int code = LoadToExit();
  EXPECT_EQ(folder_.Read("elsewhere/victim"), std::vector<std::uint8_t>{'v'});
  EXPECT_EQ(fs::status("elsewhere/victim").permissions() & fs::perms::owner_write,
            fs::perms::none);
  // The platform removes only regular files, so the link stays and the
  // exclusive create refuses to go through it.
  EXPECT_EQ(code, EEXIST);
  EXPECT_EQ(platform_.errors(), "Runtime error 17 at create $zorv$.$$$\n");
}

}  // namespace
}  // namespace zorv::base
