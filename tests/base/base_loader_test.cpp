// Loading over the memory backend, with bases made by the base library's
// own image code. Every case runs on a POSIX tree and on a Win32 tree, as
// the loader names its files relative to the current directory on both.
#include "base/base_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/control_record.h"
#include "base_fixture.h"
#include "common/io_error_codes.h"
#include "platform/memory/memory_platform.h"
#include "platform/testing/fault_platform.h"

namespace zorv::base {

void PrintTo(const BaseLoadFailure& f, std::ostream* out) {
  if (f.kind == BaseLoadFailure::Kind::kCorrupted) {
    *out << "corrupted base";
  } else {
    *out << "I/O error " << f.code << " at " << f.operation << " " << f.name;
  }
}

namespace {

using platform::kAttrArchive;
using platform::kAttrHidden;
using platform::kAttrReadOnly;
using platform::kAttrSystem;
using platform::MemoryPlatform;
using platform::NamingProfile;
using platform::Operation;
namespace memory_error = platform::memory_error;

constexpr BaseDate kBaseDate{2000, 12, 20};
constexpr platform::LocalTime kFreshDay{2001, 1, 21, 10, 0, 0, 0};  // 29 days by the day count
constexpr platform::LocalTime kOldDay{2001, 1, 22, 10, 0, 0, 0};    // 30 days

// The current directory of every load; the names of the tests are relative
// to it.
constexpr std::string_view kLoadFolder = "C:\\zorv";

const std::string kAgeWarning =
    "\n\a*** Antivirus base is outdate *** \n\nPlease update your base on zorv.invalid \n\n";

std::size_t LeadingDots(const std::string& text) { return text.find_first_not_of('.'); }
std::string TextAfterDots(const std::string& text) { return text.substr(std::min(LeadingDots(text), text.size())); }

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

// Rewrites the file `name` of the tree through `edit`.
void EditFile(MemoryPlatform& memory, std::string_view name,
              const std::function<void(std::string&)>& edit) {
  std::string contents = memory.Contents(name);
  edit(contents);
  memory.AddFile(name, contents);
}

// The run's services as the loader sees them: the report lines it hands
// over are kept, and forced deletion clears the attributes and deletes
// through the platform.
class RecordingServices final : public BaseLoadServices {
 public:
  RecordingServices(platform::Platform& p, const MemoryPlatform& console) : platform_(p), console_(console) {}
  void WriteReportLine(std::string_view text) override {
    reportLines.emplace_back(text);
    consoleAtReport.push_back(console_.text());
  }
  void DeleteFileForced(std::string_view name) override {
    static_cast<void>(platform_.files().RemoveEntry(name));
  }

  std::vector<std::string> reportLines;
  // The console text as it stood when each report line was handed over.
  std::vector<std::string> consoleAtReport;

 private:
  platform::Platform& platform_;
  const MemoryPlatform& console_;
};

// What a load runs over: a memory tree of the chosen profile with the base
// folder as the current directory, the fault wrapper the loader works
// through, and the run's services.
struct LoadSetting {
  explicit LoadSetting(NamingProfile profile) : memory(profile) {
    memory.AddDirectory(kLoadFolder);
    memory.SetWorkingDirectory(kLoadFolder);
    memory.SetNow(kFreshDay);
  }

  BaseLoadResult Load(const BaseLoadOptions& options) {
    return LoadVirusBase(faults, options, services);
  }
  // A failure that was returned, with nothing said about it on any stream
  // and the temporary file gone.
  std::optional<BaseLoadFailure> LoadToFailure(const BaseLoadOptions& options) {
    const BaseLoadResult result = Load(options);
    EXPECT_TRUE(result.failure.has_value());
    EXPECT_EQ(memory.errors(), "");
    EXPECT_FALSE(memory.Exists(kBaseTempFileName));
    EXPECT_EQ(memory.removeOnInterrupt(), "");
    return result.failure;
  }

  MemoryPlatform memory;
  platform::FaultPlatform faults{memory};
  RecordingServices services{faults, memory};
};

class BaseLoader : public ::testing::TestWithParam<NamingProfile> {
 protected:
  BaseLoadResult Load() { return setting_.Load(options_); }
  std::optional<BaseLoadFailure> LoadToFailure() { return setting_.LoadToFailure(options_); }
  static std::string BaseBytes(const BaseLoadResult& result) {
    return {result.records.data(), result.records.data() + result.records.size()};
  }
  // The console after the loading dots.
  std::string AfterDots() const { return TextAfterDots(memory_.text()); }

  LoadSetting setting_{GetParam()};
  MemoryPlatform& memory_ = setting_.memory;
  RecordingServices& services_ = setting_.services;
  BaseLoadOptions options_;
};

TEST_P(BaseLoader, NoBaseFileInTheCurrentDirectoryLeavesCountMinusOneAndReadsNothing) {
  options_.virusList = true;
  // Base files elsewhere are not looked at.
  memory_.AddFile("C:\\above.avb", "");
  memory_.AddFile("below\\inner.avb", "");
  const BaseLoadResult result = Load();
  EXPECT_EQ(result.recordCount, -1);
  EXPECT_EQ(result.records.size(), 0u);
  EXPECT_FALSE(result.failure.has_value());
  EXPECT_EQ(memory_.text(), "");
  EXPECT_TRUE(services_.reportLines.empty());
  EXPECT_TRUE(memory_.sleeps().empty());
  EXPECT_EQ(setting_.faults.Calls(Operation::kOpen), 0);
}

TEST_P(BaseLoader, OneBaseIsDecodedCountedAndKeptInMemory) {
  const auto content = Records({"Alpha", "Beta", "Gamma"});
  WriteBase(memory_, "zorv.avb", content, kBaseDate, "Dec 2000", "1.0");
  BaseLoadResult result = Load();
  EXPECT_FALSE(result.failure.has_value());
  EXPECT_EQ(result.recordCount, 3);
  EXPECT_EQ(BaseBytes(result), AsText(content));
  EXPECT_EQ(result.updateText, "Dec 2000");
  EXPECT_EQ(result.updateTag, "1.0");
  // One read delivers the whole stream, then reads at the end of the file.
  EXPECT_GE(LeadingDots(memory_.text()), 2u);
  EXPECT_EQ(AfterDots(), "");
  EXPECT_TRUE(services_.reportLines.empty());  // no virus list
  EXPECT_FALSE(memory_.Exists(kBaseTempFileName));
  EXPECT_EQ(memory_.removeOnInterrupt(), "");
  EXPECT_TRUE(memory_.sleeps().empty());
  // The readers' view: records in order, then a failed read.
  RecordBytes record{};
  result.records.Rewind();
  int read = 0;
  while (result.records.ReadRecord(record)) ++read;
  EXPECT_EQ(read, 3);
}

// Whether the report lines reach a report is the front end's business: the
// loader hands over the same lines as the console gets, with or without one.
TEST_P(BaseLoader, VirusListGoesToConsoleAndReportLinesWithAnEmptyLineAfterEachFile) {
  options_.virusList = true;
  WriteBase(memory_, "zorv.avb", Records({"Alpha", "Beta"}), kBaseDate);
  EXPECT_EQ(Load().recordCount, 2);
  EXPECT_EQ(AfterDots(), "Alpha\nBeta\n\n");
  EXPECT_EQ(services_.reportLines, (std::vector<std::string>{"Alpha", "Beta", ""}));
}

// Each line is handed to the report before the console shows it, so a run
// killed meanwhile never has shown a name that its report lacks.
TEST_P(BaseLoader, VirusListLinesAreReportedBeforeTheConsoleShowsThem) {
  options_.virusList = true;
  WriteBase(memory_, "zorv.avb", Records({"Alpha", "Two\nLines"}), kBaseDate);
  Load();
  std::vector<std::string> shownAtEach;
  for (const std::string& console : services_.consoleAtReport) shownAtEach.push_back(TextAfterDots(console));
  EXPECT_EQ(shownAtEach, (std::vector<std::string>{"", "Alpha\n", "Alpha\nTwo\nLines\n"}));
}

TEST_P(BaseLoader, ALineFeedInANameEndsTheConsoleLineAndStaysInTheReportLine) {
  options_.virusList = true;
  WriteBase(memory_, "zorv.avb", Records({"Two\nLines"}), kBaseDate);
  Load();
  EXPECT_EQ(AfterDots(), "Two\nLines\n\n");
  EXPECT_EQ(services_.reportLines, (std::vector<std::string>{"Two\nLines", ""}));
}

TEST_P(BaseLoader, TwoBaseFilesLoadInDirectoryOrderAndEachIsFollowedByTheControlCheck) {
  options_.virusList = true;
  memory_.SetNow(kOldDay);
  WriteBase(memory_, "zorv.avb", Records({"Main1", "Main2"}), kBaseDate);
  WriteBase(memory_, "extra.avb", Records({"Extra1"}), kBaseDate);
  const BaseLoadResult result = Load();
  EXPECT_FALSE(result.failure.has_value());
  EXPECT_EQ(result.recordCount, 3);
  EXPECT_EQ(BaseBytes(result), AsText(Records({"Extra1", "Main1", "Main2"})));
  EXPECT_EQ(memory_.sleeps(), (std::vector<int>{2000, 2000}));
  EXPECT_EQ(SqueezeDots(memory_.text()),
            "...Extra1\n\n" + kAgeWarning + "...Main1\nMain2\n\n" + kAgeWarning);
}

// Hidden files are those of a leading "." on a POSIX host, those with the
// hidden attribute on Win32, where the system attribute hides them too.
TEST_P(BaseLoader, HiddenSystemAndDirectoryEntriesAreNoBaseFilesAndReadOnlyFilesLoad) {
  WriteBase(memory_, "zorv.avb", Records({"Main"}), kBaseDate);
  ASSERT_TRUE(memory_.SetAttributes("zorv.avb", kAttrReadOnly | kAttrArchive).ok());
  ASSERT_TRUE(memory_.SetAttributes("zorv.klb", kAttrReadOnly | kAttrArchive).ok());
  const auto unseen = Records({"Hidden1", "Hidden2"});
  if (GetParam() == NamingProfile::kPosix) {
    WriteBase(memory_, ".hidden.avb", unseen, kBaseDate);
  } else {
    WriteBase(memory_, "hidden.avb", unseen, kBaseDate);
    WriteBase(memory_, "system.avb", unseen, kBaseDate);
    ASSERT_TRUE(memory_.SetAttributes("hidden.avb", kAttrHidden).ok());
    ASSERT_TRUE(memory_.SetAttributes("system.avb", kAttrSystem).ok());
  }
  memory_.AddDirectory("folder.avb");
  const BaseLoadResult result = Load();
  EXPECT_FALSE(result.failure.has_value());
  EXPECT_EQ(result.recordCount, 1);
  EXPECT_EQ(result.records.size(), 98u);
}

TEST_P(BaseLoader, BasesDecodingToNothingOrToAPartialRecord) {
  options_.virusList = true;
  auto content = Records({"Whole"});
  content.insert(content.end(), {1, 2, 3});
  WriteBase(memory_, "zorv.avb", content, kBaseDate);
  WriteBase(memory_, "empty.avb", {}, kBaseDate);
  const BaseLoadResult result = Load();
  EXPECT_EQ(result.recordCount, 1);
  EXPECT_EQ(result.records.size(), 101u);  // the partial tail is kept, uncounted
  // empty.avb comes first: no stream is read for a length of 0, so no dots,
  // and only the empty line of its failed read.
  EXPECT_EQ(SqueezeDots(memory_.text()), "\n...Whole\n\n");
}

TEST_P(BaseLoader, AgeWarningFromThirtyDaysByTheDayCount) {
  WriteBase(memory_, "zorv.avb", Records({"A"}), kBaseDate);
  Load();
  EXPECT_TRUE(memory_.sleeps().empty());
  EXPECT_EQ(AfterDots(), "");

  memory_.SetNow(kOldDay);
  const BaseLoadResult result = Load();
  EXPECT_EQ(memory_.sleeps(), std::vector<int>{2000});
  EXPECT_TRUE(memory_.text().ends_with("." + kAgeWarning)) << memory_.text();
  EXPECT_EQ(result.recordCount, 1);
  EXPECT_FALSE(result.failure.has_value());
}

// A damaged control file, or one that does not fit the main base, stops the
// loading as a corrupted base: nothing is printed after the dots, no update
// text is taken and no age warning given.
TEST_P(BaseLoader, ControlFileFaultsAreACorruptedBase) {
  memory_.SetNow(kOldDay);
  const struct {
    const char* what;
    std::function<void(MemoryPlatform&)> spoil;
  } cases[] = {
      {"missing control file",
       [](MemoryPlatform& m) { ASSERT_TRUE(m.RemoveEntry("zorv.klb").ok()); }},
      {"lower-case digest",
       [](MemoryPlatform& m) {
         EditFile(m, "zorv.klb", [](std::string& klb) {
           for (std::size_t i = 133; i < 173; ++i) {
             klb[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(klb[i])));
           }
         });
       }},
      {"wrong digest",
       [](MemoryPlatform& m) {
         EditFile(m, "zorv.klb", [](std::string& klb) { klb[140] = klb[140] == '0' ? '1' : '0'; });
       }},
      {"digest with more after it",
       [](MemoryPlatform& m) { EditFile(m, "zorv.klb", [](std::string& klb) { klb[132] = 41; }); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBase(memory_, "zorv.avb", Records({"A", "B"}), kBaseDate);
    c.spoil(memory_);
    const std::size_t before = memory_.text().size();
    EXPECT_EQ(LoadToFailure(), BaseLoadFailure::Corrupted());
    const std::string printed = memory_.text().substr(before);
    EXPECT_EQ(printed.find_first_not_of('.'), std::string::npos) << printed;  // the dots only
    EXPECT_TRUE(memory_.sleeps().empty());
  }
}

TEST_P(BaseLoader, MissingMainBaseBesideAnotherIsAnIoError) {
  WriteBase(memory_, "zorv.avb", Records({"A"}), kBaseDate);
  // The main base goes to another name; its control file stays.
  memory_.AddFile("other.avb", memory_.Contents("zorv.avb"));
  ASSERT_TRUE(memory_.RemoveEntry("zorv.avb").ok());
  EXPECT_EQ(LoadToFailure(), BaseLoadFailure::IoError(memory_error::kNoEntry, "open", "zorv.avb"));
  EXPECT_EQ(AfterDots(), "");
}

TEST_P(BaseLoader, ShortControlFileIsAShortRead) {
  WriteBase(memory_, "zorv.avb", Records({"A"}), kBaseDate);
  EditFile(memory_, "zorv.klb", [](std::string& klb) { klb.resize(209); });
  EXPECT_EQ(LoadToFailure(), BaseLoadFailure::IoError(common::kShortRead, "read", "zorv.klb"));
}

TEST_P(BaseLoader, BaseFileShorterThanItsLengthFieldIsAShortRead) {
  WriteBase(memory_, "zorv.avb", Records({"A"}), kBaseDate);
  memory_.AddFile("zorv.avb", std::string(146, '\0'));
  EXPECT_EQ(LoadToFailure(), BaseLoadFailure::IoError(common::kShortRead, "read", "zorv.avb"));
  EXPECT_EQ(memory_.text(), "");
}

TEST_P(BaseLoader, StreamEndingFarTooEarlyIsACorruptedBase) {
  // Claims 2^31 - 1 bytes, holds one stream byte: one "." for the read that
  // delivers it and one for each of the 4097 reads past the end.
  std::string file(143, '\0');
  file += std::string("\xFF\xFF\xFF\x7F\x00", 5);
  WriteBase(memory_, "zorv.avb", {}, kBaseDate);
  memory_.AddFile("zorv.avb", file);
  options_.virusList = true;
  EXPECT_EQ(LoadToFailure(), BaseLoadFailure::Corrupted());
  EXPECT_EQ(memory_.text(), std::string(1 + 4097, '.'));  // no virus list after them
  EXPECT_TRUE(services_.reportLines.empty());
}

// Every failure stops the loading at once: a failure while the second base
// file loads leaves the first one's list, and nothing of the second.
TEST_P(BaseLoader, IoFailuresStopTheLoadingAndRemoveTheTemporaryFile) {
  const struct {
    Operation op;
    const char* name;
    int code;
    const char* operation;
    const char* file;
  } cases[] = {
      {Operation::kOpen, "zorv.avb", memory_error::kAccessDenied, "open", "zorv.avb"},
      {Operation::kRead, "zorv.avb", memory_error::kIoError, "read", "zorv.avb"},
      {Operation::kCreate, "$zorv$", memory_error::kNoSpace, "create", "$zorv$.$$$"},
      {Operation::kWrite, "$zorv$", memory_error::kNoSpace, "write", "$zorv$.$$$"},
      // The decoded file is read back from its start and closed through the
      // handle that wrote it.
      {Operation::kSeek, "$zorv$", memory_error::kIoError, "seek", "$zorv$.$$$"},
      {Operation::kRead, "$zorv$", memory_error::kIoError, "read", "$zorv$.$$$"},
      {Operation::kClose, "$zorv$", memory_error::kIoError, "close", "$zorv$.$$$"},
      {Operation::kClose, "zorv.klb", memory_error::kIoError, "close", "zorv.klb"},
      // The folder's lock cannot be taken: nothing is decoded.
      {Operation::kLock, "", memory_error::kIoError, "lock", "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + c.file);
    LoadSetting fresh(GetParam());
    WriteBase(fresh.memory, "zorv.avb", Records({"A", "B"}), kBaseDate);
    fresh.faults.Fail(c.op, c.name, c.code);
    EXPECT_EQ(fresh.LoadToFailure({.virusList = true}),
              BaseLoadFailure::IoError(c.code, c.operation, c.file));
    // Only a failure after the records were read (the control file's) comes
    // after their list.
    const bool listed = std::string_view(c.file) == "zorv.klb";
    EXPECT_EQ(fresh.memory.text().ends_with("A\nB\n\n"), listed) << fresh.memory.text();
    EXPECT_EQ(fresh.services.reportLines.size(), listed ? 3u : 0u);
  }
}

// Base files are taken in directory order ("extra.avb" before "zorv.avb"):
// the first one's failure leaves the second unread.
TEST_P(BaseLoader, AFailingBaseFileStopsTheLoadingBeforeTheNextOne) {
  options_.virusList = true;
  WriteBase(memory_, "zorv.avb", Records({"Main"}), kBaseDate);
  memory_.AddFile("extra.avb", std::string(146, '\0'));
  const BaseLoadResult result = Load();
  EXPECT_EQ(result.failure, BaseLoadFailure::IoError(common::kShortRead, "read", "extra.avb"));
  EXPECT_EQ(memory_.text(), "");
  EXPECT_TRUE(services_.reportLines.empty());
  EXPECT_EQ(result.records.size(), 0u);
}

// A temporary file left by a run that ended without removing it (no run
// holds the folder's lock) is removed as an entry, whatever its
// attributes. A link there goes the same way on a POSIX host (base_e2e_test).
TEST_P(BaseLoader, AnOldTemporaryFileIsRemovedAsAnEntryAndReplaced) {
  WriteBase(memory_, "zorv.avb", Records({"A"}), kBaseDate);
  memory_.AddFile(kBaseTempFileName, std::string(5000, 'x'),
                  kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive);
  const BaseLoadResult result = Load();
  EXPECT_FALSE(result.failure.has_value());
  EXPECT_EQ(result.recordCount, 1);
  EXPECT_EQ(result.records.size(), 98u);
  EXPECT_FALSE(memory_.Exists(kBaseTempFileName));
}

// The decoded file is never opened again by its name, which another program
// could have replaced meanwhile: a rule that fails every open of that name
// changes nothing.
TEST_P(BaseLoader, TheDecodedFileIsReadBackThroughTheHandleThatWroteIt) {
  options_.virusList = true;
  WriteBase(memory_, "zorv.avb", Records({"A", "B"}), kBaseDate);
  setting_.faults.Fail(Operation::kOpen, "$zorv$", memory_error::kAccessDenied);
  const BaseLoadResult result = Load();
  EXPECT_FALSE(result.failure.has_value());
  EXPECT_EQ(result.recordCount, 2);
  EXPECT_EQ(BaseBytes(result), AsText(Records({"A", "B"})));
  EXPECT_EQ(AfterDots(), "A\nB\n\n");
  EXPECT_EQ(setting_.faults.Calls(Operation::kCreate), 1);
  EXPECT_FALSE(memory_.Exists(kBaseTempFileName));
}

// What the folder's lock looks like while loading runs: when the old entry
// is removed and the control file is read, for each of two base files.
class LockWatchingPlatform final : public platform::FaultPlatform {
 public:
  explicit LockWatchingPlatform(MemoryPlatform& memory) : FaultPlatform(memory), memory_(memory) {}

  platform::Files& files() override { return watched_; }

  std::string seen;

 private:
  // The files that note the lock's state.
  class WatchedFiles final : public platform::FilesWrapper {
   public:
    explicit WatchedFiles(LockWatchingPlatform& watch)
        : FilesWrapper(watch.FaultPlatform::files()), watch_(watch) {}
    platform::Status RemoveEntry(std::string_view name) override {
      watch_.seen += "remove:" + watch_.Held();
      return FilesWrapper::RemoveEntry(name);
    }
    std::unique_ptr<platform::File> OpenExisting(std::string_view name, platform::Access access,
                                                 platform::Share share,
                                                 platform::Status* status) override {
      if (name == kControlFileName) watch_.seen += "control:" + watch_.Held();
      return FilesWrapper::OpenExisting(name, access, share, status);
    }

   private:
    LockWatchingPlatform& watch_;
  };

  std::string Held() const { return memory_.FolderLocked(kBaseFolder) ? "held " : "free "; }

  MemoryPlatform& memory_;
  WatchedFiles watched_{*this};
};

TEST_P(BaseLoader, TheFolderLockIsHeldFromTheFirstRemovalToTheLastControlCheck) {
  WriteBase(memory_, "zorv.avb", Records({"Main"}), kBaseDate);
  WriteBase(memory_, "extra.avb", Records({"Extra"}), kBaseDate);
  LockWatchingPlatform watching(memory_);
  const BaseLoadResult result = LoadVirusBase(watching, options_, services_);
  EXPECT_FALSE(result.failure.has_value());
  EXPECT_EQ(result.recordCount, 2);
  EXPECT_EQ(watching.seen, "remove:held control:held remove:held control:held ");
  EXPECT_FALSE(memory_.FolderLocked(kBaseFolder));
  EXPECT_EQ(watching.Calls(Operation::kLock), 1);
  EXPECT_EQ(memory_.lockWaitMs(), 0);
}

// Another run that holds the folder's lock is waited for: one that lets it
// go within the bound is followed, and the base loads as if alone.
TEST_P(BaseLoader, AnotherRunsLockReleasedWithinTheBoundIsWaitedFor) {
  WriteBase(memory_, "zorv.avb", Records({"A", "B"}), kBaseDate);
  memory_.HoldFolderLockElsewhere(kBaseFolder, kBaseLockWaitMs - 1);
  const BaseLoadResult result = Load();
  EXPECT_FALSE(result.failure.has_value());
  EXPECT_EQ(result.recordCount, 2);
  EXPECT_EQ(memory_.lockWaitMs(), kBaseLockWaitMs - 1);
  EXPECT_FALSE(memory_.FolderLocked(kBaseFolder));
  EXPECT_FALSE(memory_.Exists(kBaseTempFileName));
}

// A lock still held when the bound passes ends the loading with the
// run-time error of the lock, before anything is decoded: the other run's
// temporary file stays as it is.
TEST_P(BaseLoader, AnotherRunsLockHeldPastTheBoundIsARunTimeErrorAndItsFileStays) {
  const std::optional<int> releases[] = {kBaseLockWaitMs + 1, std::nullopt};
  for (const std::optional<int>& releasedAfterMs : releases) {
    SCOPED_TRACE(releasedAfterMs ? "released after the bound" : "never released");
    LoadSetting fresh(GetParam());
    WriteBase(fresh.memory, "zorv.avb", Records({"A"}), kBaseDate);
    fresh.memory.AddFile(kBaseTempFileName, "the other run's", kAttrArchive);
    fresh.memory.HoldFolderLockElsewhere(kBaseFolder, releasedAfterMs);
    const BaseLoadResult result = fresh.Load({.virusList = true});
    EXPECT_EQ(result.failure,
              BaseLoadFailure::IoError(memory_error::kWouldBlock, "lock", kBaseFolder));
    EXPECT_EQ(fresh.memory.lockWaitMs(), kBaseLockWaitMs);
    EXPECT_EQ(fresh.memory.Contents(kBaseTempFileName), "the other run's");
    EXPECT_EQ(fresh.memory.text(), "");
    EXPECT_EQ(fresh.memory.errors(), "");
    EXPECT_EQ(fresh.memory.removeOnInterrupt(), "");
    EXPECT_TRUE(fresh.services.reportLines.empty());
    EXPECT_EQ(fresh.faults.Calls(Operation::kOpen), 0);
    EXPECT_EQ(fresh.faults.Calls(Operation::kDelete), 0);
  }
}

// An entry that cannot be removed as an entry, a directory, stays where the
// temporary file goes, untouched, and the exclusive create refuses to go
// through it.
TEST_P(BaseLoader, AnEntryInThePlaceOfTheTemporaryFileThatCannotBeRemovedStopsTheLoading) {
  WriteBase(memory_, "zorv.avb", Records({"A"}), kBaseDate);
  const std::string inside = std::string(kBaseTempFileName) + "\\victim";
  memory_.AddFile(inside, "v", kAttrReadOnly | kAttrArchive);
  const BaseLoadResult result = Load();
  EXPECT_EQ(result.failure,
            BaseLoadFailure::IoError(memory_error::kExists, "create", kBaseTempFileName));
  EXPECT_EQ(memory_.Contents(inside), "v");
  EXPECT_EQ(memory_.Attributes(inside), kAttrReadOnly | kAttrArchive);
  EXPECT_EQ(memory_.errors(), "");
  EXPECT_EQ(memory_.removeOnInterrupt(), "");
}

INSTANTIATE_TEST_SUITE_P(NamingProfiles, BaseLoader,
                         ::testing::Values(NamingProfile::kPosix, NamingProfile::kWin32),
                         [](const ::testing::TestParamInfo<NamingProfile>& info) {
                           return ::testing::PrintToString(info.param);
                         });

}  // namespace
}  // namespace zorv::base
