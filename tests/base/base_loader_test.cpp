#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/base_loader.h"
#include "base_fixture.h"
#include "common/io_error_codes.h"
#include "platform/fault_platform.h"
#include "platform/test_platform.h"

namespace zorv::base {

void PrintTo(const BaseLoadFailure& f, std::ostream* out) {
  if (f.kind == BaseLoadFailure::Kind::kCorrupted) {
    *out << "corrupted base";
  } else {
    *out << "I/O error " << f.code << " at " << f.operation << " " << f.name;
  }
}

namespace {

namespace fs = std::filesystem;
using platform::Operation;

constexpr BaseDate kBaseDate{2000, 12, 20};
constexpr platform::LocalTime kFreshDay{2001, 1, 21, 10, 0, 0, 0};  // 29 days by the day count
constexpr platform::LocalTime kOldDay{2001, 1, 22, 10, 0, 0, 0};    // 30 days

const std::string kAgeWarning =
    "\n\a*** Antivirus base is outdate *** \n\nPlease update your base on zorv.invalid \n\n";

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

// The run's services as the loader sees them: the report lines it hands
// over are kept, and forced deletion clears the attributes and deletes
// through the platform.
class RecordingServices final : public BaseLoadServices {
 public:
  explicit RecordingServices(platform::Platform& p) : platform_(p) {}
  void WriteReportLine(std::string_view text) override { reportLines.emplace_back(text); }
  void DeleteFileForced(std::string_view name) override {
    static_cast<void>(platform_.SetAttributesInTree(name, platform::kAttrArchive, 0));
    static_cast<void>(platform_.RemoveFile(name, 0));
  }

  std::vector<std::string> reportLines;

 private:
  platform::Platform& platform_;
};

class BaseLoader : public ::testing::Test {
 protected:
  BaseLoader() : platform_(folder_.path().string()), faults_(platform_), services_(faults_) {
    platform_.SetNow(kFreshDay);
  }

  BaseLoadResult Load() { return LoadVirusBase(faults_, options_, services_); }
  // A failure that was returned, with nothing said about it on any stream
  // and the temporary file gone.
  std::optional<BaseLoadFailure> LoadToFailure() {
    const BaseLoadResult result = Load();
    EXPECT_TRUE(result.failure.has_value());
    EXPECT_EQ(platform_.errors(), "");
    EXPECT_FALSE(folder_.Exists("$zorv$.$$$"));
    EXPECT_EQ(platform_.removeOnInterrupt(), "");
    return result.failure;
  }
  static std::string BaseBytes(const BaseLoadResult& result) {
    return {result.records.data(), result.records.data() + result.records.size()};
  }
  // The console after the loading dots.
  std::string AfterDots() const {
    const std::size_t dots = std::min(LeadingDots(platform_.text()), platform_.text().size());
    return platform_.text().substr(dots);
  }

  ScratchFolder folder_;
  platform::TestPlatform platform_;
  platform::FaultPlatform faults_;
  RecordingServices services_;
  BaseLoadOptions options_;
};

TEST_F(BaseLoader, NoBaseFileLeavesCountMinusOneAndReadsNothing) {
  options_.virusList = true;
  const BaseLoadResult result = Load();
  EXPECT_EQ(result.recordCount, -1);
  EXPECT_EQ(result.records.size(), 0u);
  EXPECT_FALSE(result.failure.has_value());
  EXPECT_EQ(platform_.text(), "");
  EXPECT_TRUE(services_.reportLines.empty());
  EXPECT_TRUE(platform_.sleeps().empty());
}

TEST_F(BaseLoader, OneBaseIsDecodedCountedAndKeptInMemory) {
  const auto content = Records({"Alpha", "Beta", "Gamma"});
  folder_.WriteBase("zorv.avb", content, kBaseDate, "Dec 2000", "1.0");
  BaseLoadResult result = Load();
  EXPECT_FALSE(result.failure.has_value());
  EXPECT_EQ(result.recordCount, 3);
  EXPECT_EQ(BaseBytes(result), std::string(content.begin(), content.end()));
  EXPECT_EQ(result.updateText, "Dec 2000");
  EXPECT_EQ(result.updateTag, "1.0");
  // One read delivers the whole stream, then reads at the end of the file.
  EXPECT_GE(LeadingDots(platform_.text()), 2u);
  EXPECT_EQ(AfterDots(), "");
  EXPECT_TRUE(services_.reportLines.empty());  // no virus list
  EXPECT_FALSE(folder_.Exists("$zorv$.$$$"));
  EXPECT_EQ(platform_.removeOnInterrupt(), "");
  EXPECT_TRUE(platform_.sleeps().empty());
  // The readers' view: records in order, then a failed read.
  RecordBytes record{};
  result.records.Rewind();
  int read = 0;
  while (result.records.ReadRecord(record)) ++read;
  EXPECT_EQ(read, 3);
}

// Whether the report lines reach a report is the front end's business: the
// loader hands over the same lines as the console gets, with or without one.
TEST_F(BaseLoader, VirusListGoesToConsoleAndReportLinesWithAnEmptyLineAfterEachFile) {
  options_.virusList = true;
  folder_.WriteBase("zorv.avb", Records({"Alpha", "Beta"}), kBaseDate);
  EXPECT_EQ(Load().recordCount, 2);
  EXPECT_EQ(AfterDots(), "Alpha\nBeta\n\n");
  EXPECT_EQ(services_.reportLines, (std::vector<std::string>{"Alpha", "Beta", ""}));
}

TEST_F(BaseLoader, ALineFeedInANameEndsTheConsoleLineAndStaysInTheReportLine) {
  options_.virusList = true;
  folder_.WriteBase("zorv.avb", Records({"Two\nLines"}), kBaseDate);
  Load();
  EXPECT_EQ(AfterDots(), "Two\nLines\n\n");
  EXPECT_EQ(services_.reportLines, (std::vector<std::string>{"Two\nLines", ""}));
}

TEST_F(BaseLoader, TwoBaseFilesLoadInDirectoryOrderAndEachIsFollowedByTheControlCheck) {
  options_.virusList = true;
  platform_.SetNow(kOldDay);
  folder_.WriteBase("zorv.avb", Records({"Main1", "Main2"}), kBaseDate);
  folder_.WriteBase("extra.avb", Records({"Extra1"}), kBaseDate);
  const BaseLoadResult result = Load();
  EXPECT_FALSE(result.failure.has_value());
  EXPECT_EQ(result.recordCount, 3);
  const auto expected = Records({"Extra1", "Main1", "Main2"});
  EXPECT_EQ(BaseBytes(result), std::string(expected.begin(), expected.end()));
  EXPECT_EQ(platform_.sleeps(), (std::vector<int>{2000, 2000}));
  EXPECT_EQ(SqueezeDots(platform_.text()),
            "...Extra1\n\n" + kAgeWarning + "...Main1\nMain2\n\n" + kAgeWarning);
}

TEST_F(BaseLoader, HiddenBaseFileIsIgnoredAndReadOnlyFilesLoad) {
  folder_.WriteBase("zorv.avb", Records({"Main"}), kBaseDate);
  folder_.WriteBase(".hidden.avb", Records({"Hidden1", "Hidden2"}), kBaseDate);
  fs::permissions("zorv.avb", fs::perms::owner_read | fs::perms::group_read);
  fs::permissions("zorv.klb", fs::perms::owner_read | fs::perms::group_read);
  const BaseLoadResult result = Load();
  EXPECT_FALSE(result.failure.has_value());
  EXPECT_EQ(result.recordCount, 1);
  EXPECT_EQ(result.records.size(), 98u);
}

TEST_F(BaseLoader, BasesDecodingToNothingOrToAPartialRecord) {
  options_.virusList = true;
  auto content = Records({"Whole"});
  content.insert(content.end(), {1, 2, 3});
  folder_.WriteBase("zorv.avb", content, kBaseDate);
  folder_.WriteBase("empty.avb", {}, kBaseDate);
  const BaseLoadResult result = Load();
  EXPECT_EQ(result.recordCount, 1);
  EXPECT_EQ(result.records.size(), 101u);  // the partial tail is kept, uncounted
  // empty.avb comes first: no stream is read for a length of 0, so no dots,
  // and only the empty line of its failed read.
  EXPECT_EQ(SqueezeDots(platform_.text()), "\n...Whole\n\n");
}

TEST_F(BaseLoader, AgeWarningFromThirtyDaysByTheDayCount) {
  folder_.WriteBase("zorv.avb", Records({"A"}), kBaseDate);
  Load();
  EXPECT_TRUE(platform_.sleeps().empty());
  EXPECT_EQ(AfterDots(), "");

  platform_.SetNow(kOldDay);
  const BaseLoadResult result = Load();
  EXPECT_EQ(platform_.sleeps(), std::vector<int>{2000});
  EXPECT_TRUE(platform_.text().ends_with("." + kAgeWarning)) << platform_.text();
  EXPECT_EQ(result.recordCount, 1);
  EXPECT_FALSE(result.failure.has_value());
}

// A damaged control file, or one that does not fit the main base, stops the
// loading as a corrupted base: nothing is printed after the dots, no update
// text is taken and no age warning given.
TEST_F(BaseLoader, ControlFileFaultsAreACorruptedBase) {
  platform_.SetNow(kOldDay);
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
    folder_.WriteBase("zorv.avb", Records({"A", "B"}), kBaseDate);
    c.spoil(folder_);
    const std::size_t before = platform_.text().size();
    EXPECT_EQ(LoadToFailure(), BaseLoadFailure::Corrupted());
    const std::string printed = platform_.text().substr(before);
    EXPECT_EQ(printed.find_first_not_of('.'), std::string::npos) << printed;  // the dots only
    EXPECT_TRUE(platform_.sleeps().empty());
  }
}

TEST_F(BaseLoader, MissingMainBaseBesideAnotherIsAnIoError) {
  folder_.WriteBase("zorv.avb", Records({"A"}), kBaseDate);
  fs::rename("zorv.avb", "other.avb");
  EXPECT_EQ(LoadToFailure(), BaseLoadFailure::IoError(ENOENT, "open", "zorv.avb"));
  EXPECT_EQ(AfterDots(), "");
}

TEST_F(BaseLoader, ShortControlFileIsAShortRead) {
  folder_.WriteBase("zorv.avb", Records({"A"}), kBaseDate);
  auto klb = folder_.Read("zorv.klb");
  klb.resize(209);
  folder_.Write("zorv.klb", klb);
  EXPECT_EQ(LoadToFailure(), BaseLoadFailure::IoError(common::kShortRead, "read", "zorv.klb"));
}

TEST_F(BaseLoader, BaseFileShorterThanItsLengthFieldIsAShortRead) {
  folder_.WriteBase("zorv.avb", Records({"A"}), kBaseDate);
  folder_.Write("zorv.avb", std::vector<std::uint8_t>(146, 0));
  EXPECT_EQ(LoadToFailure(), BaseLoadFailure::IoError(common::kShortRead, "read", "zorv.avb"));
  EXPECT_EQ(platform_.text(), "");
}

TEST_F(BaseLoader, StreamEndingFarTooEarlyIsACorruptedBase) {
  // Claims 2^31 - 1 bytes, holds one stream byte: one "." for the read that
  // delivers it and one for each of the 4097 reads past the end.
  std::vector<std::uint8_t> file(143, 0);
  file.insert(file.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0x00});
  folder_.WriteBase("zorv.avb", {}, kBaseDate);
  folder_.Write("zorv.avb", file);
  options_.virusList = true;
  EXPECT_EQ(LoadToFailure(), BaseLoadFailure::Corrupted());
  EXPECT_EQ(platform_.text(), std::string(1 + 4097, '.'));  // no virus list after them
  EXPECT_TRUE(services_.reportLines.empty());
}

// Every failure stops the loading at once: a failure while the second base
// file loads leaves the first one's list, and nothing of the second.
TEST_F(BaseLoader, IoFailuresStopTheLoadingAndRemoveTheTemporaryFile) {
  const struct {
    Operation op;
    const char* name;
    int code;
    const char* operation;
    const char* file;
  } cases[] = {
      {Operation::kOpen, "zorv.avb", EACCES, "open", "zorv.avb"},
      {Operation::kRead, "zorv.avb", EIO, "read", "zorv.avb"},
      {Operation::kCreate, "$zorv$", ENOSPC, "create", "$zorv$.$$$"},
      {Operation::kWrite, "$zorv$", ENOSPC, "write", "$zorv$.$$$"},
      {Operation::kClose, "$zorv$", EIO, "close", "$zorv$.$$$"},
      // The decoder only creates and writes the temporary file: these two
      // strike when it is read back.
      {Operation::kOpen, "$zorv$", EACCES, "open", "$zorv$.$$$"},
      {Operation::kRead, "$zorv$", EIO, "read", "$zorv$.$$$"},
      {Operation::kClose, "zorv.klb", EIO, "close", "zorv.klb"},
  };
  folder_.WriteBase("zorv.avb", Records({"A", "B"}), kBaseDate);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + c.file);
    platform::TestPlatform fresh(folder_.path().string());
    fresh.SetNow(kFreshDay);
    platform::FaultPlatform faults(fresh);
    faults.Fail(c.op, c.name, c.code);
    RecordingServices services(faults);
    const BaseLoadResult result = LoadVirusBase(faults, {.virusList = true}, services);
    EXPECT_EQ(result.failure, BaseLoadFailure::IoError(c.code, c.operation, c.file));
    EXPECT_EQ(fresh.errors(), "");
    EXPECT_FALSE(folder_.Exists("$zorv$.$$$"));
    EXPECT_EQ(fresh.removeOnInterrupt(), "");
    // Only a failure after the records were read (the control file's) comes
    // after their list.
    const bool listed = std::string_view(c.file) == "zorv.klb";
    EXPECT_EQ(fresh.text().ends_with("A\nB\n\n"), listed) << fresh.text();
    EXPECT_EQ(services.reportLines.size(), listed ? 3u : 0u);
  }
}

// Base files are taken in directory order ("extra.avb" before "zorv.avb"):
// the first one's failure leaves the second unread.
TEST_F(BaseLoader, AFailingBaseFileStopsTheLoadingBeforeTheNextOne) {
  options_.virusList = true;
  folder_.WriteBase("zorv.avb", Records({"Main"}), kBaseDate);
  folder_.Write("extra.avb", std::vector<std::uint8_t>(146, 0));
  const BaseLoadResult result = Load();
  EXPECT_EQ(result.failure, BaseLoadFailure::IoError(common::kShortRead, "read", "extra.avb"));
  EXPECT_EQ(platform_.text(), "");
  EXPECT_TRUE(services_.reportLines.empty());
  EXPECT_EQ(result.records.size(), 0u);
}

TEST_F(BaseLoader, AnOldTemporaryFileIsReplaced) {
  folder_.WriteBase("zorv.avb", Records({"A"}), kBaseDate);
  folder_.Write("$zorv$.$$$", std::vector<std::uint8_t>(5000, 'x'));
  fs::permissions("$zorv$.$$$", fs::perms::owner_read);
  const BaseLoadResult result = Load();
  EXPECT_FALSE(result.failure.has_value());
  EXPECT_EQ(result.recordCount, 1);
  EXPECT_EQ(result.records.size(), 98u);
  EXPECT_FALSE(folder_.Exists("$zorv$.$$$"));
}

TEST_F(BaseLoader, ALinkInThePlaceOfTheTemporaryFileIsNotFollowed) {
  folder_.WriteBase("zorv.avb", Records({"A"}), kBaseDate);
  fs::create_directory("elsewhere");
  folder_.Write("elsewhere/victim", {'v'});
  fs::permissions("elsewhere/victim", fs::perms::owner_read);
  fs::create_symlink("elsewhere/victim", "$zorv$.$$$");
  const BaseLoadResult result = Load();
  EXPECT_EQ(folder_.Read("elsewhere/victim"), std::vector<std::uint8_t>{'v'});
  EXPECT_EQ(fs::status("elsewhere/victim").permissions() & fs::perms::owner_write,
            fs::perms::none);
  // The platform removes only regular files, so the link stays and the
  // exclusive create refuses to go through it.
  EXPECT_EQ(result.failure, BaseLoadFailure::IoError(EEXIST, "create", "$zorv$.$$$"));
  EXPECT_TRUE(folder_.Exists("$zorv$.$$$"));
}

}  // namespace
}  // namespace zorv::base
