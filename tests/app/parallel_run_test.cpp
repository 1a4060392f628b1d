// Whole runs with the real scan engine over random trees in memory, once
// with every file scanned when the walk handles it and once scanned ahead by
// four workers: the console, the report, the exit code and what is left of
// the tree must be the same, byte for byte, with deletion, cancelling at a
// chosen file, unreadable files, names over the limit and directories that
// vanish at a chosen step of the walk.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/engine_scanner.h"
#include "app/run_end.h"
#include "app/run_scanner.h"
#include "file_images.h"
#include "platform/memory/memory_platform.h"
#include "platform/testing/fault_platform.h"
#include "record_builder.h"

namespace zorv::app {
namespace {

using engine::FileKind;
using platform::FaultPlatform;
using platform::MemoryPlatform;
using platform::Operation;
namespace memory_error = platform::memory_error;

constexpr std::size_t kWorkers = 4;

// A file of the random tree and whether the base knows it.
struct TreeFile {
  std::string name;  // below C:, "/" between components
  std::string contents;
  std::uint32_t attributes = platform::kAttrArchive;
};

// What a run is asked to do besides scanning the tree.
struct RunCase {
  std::vector<std::string> options;
  int cancelAtPoll = 0;      // Esc and "Y" come at this keyboard poll; 0: never
  int listsBeforeFault = -1;  // listings that work before every later one fails; -1: all work
  // A file that goes after a listing ahead delivered it and before the walk
  // handles it; a run without workers never meets it. Empty: none.
  std::string goneBeforeHandled = {};
  // Thread starts that work before every later one is refused; -1: all work.
  int threadsBeforeRefusal = -1;
};

// A random tree: plain files, executables, scripts the heuristics flag,
// empty files, files the base knows (infected or suspicious, some
// read-only), unreadable files and a name over the limit, in up to three
// levels of directories.
class RandomTree {
 public:
  explicit RandomTree(unsigned seed) : random_(seed) {
    const int directories = Between(4, 9);
    std::vector<std::string> folders{"TREE"};
    for (int d = 0; d < directories; ++d) {
      folders.push_back(folders[Between(0, static_cast<int>(folders.size()) - 1)] + "/d" +
                        std::to_string(d));
    }
    const int files = Between(60, 140);
    for (int f = 0; f < files; ++f) AddFile(folders[Between(0, static_cast<int>(folders.size()) - 1)], f);
    // A name over the limit of 255 bytes.
    files_.push_back({folders.back() + "/" + std::string(260, 'n') + ".txt", "long", platform::kAttrArchive});
  }

  [[nodiscard]] const std::vector<TreeFile>& files() const { return files_; }
  [[nodiscard]] const base::VirusBase& base() const { return base_; }

 private:
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  void AddFile(const std::string& folder, int number) {
    const std::string stem = folder + "/f" + std::to_string(number);
    const auto size = static_cast<std::size_t>(Between(200, 30000));
    const auto seed = static_cast<unsigned>(Between(1, 1 << 20));
    switch (Between(0, 9)) {
      case 0:
        files_.push_back({stem + ".exe", engine::testing::DosImage(size + 64, 0x10, 0, 2)});
        break;
      case 1:
        files_.push_back({stem + ".vbs", "' x\r\n.RegWrite \\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\r\n"});
        break;
      case 2:
        files_.push_back({stem + ".bat", "@echo off\r\necho hello\r\n"});
        break;
      case 3:
        files_.push_back({stem + ".txt", ""});
        break;
      case 4:
        files_.push_back({stem + "locked.dat", engine::testing::Patterned(size, seed)});
        break;
      case 5:
      case 6:
        AddKnown(stem, size, seed, number);
        break;
      default:
        files_.push_back({stem + ".dat", engine::testing::Patterned(size, seed)});
        break;
    }
  }

  // A file with a record of its own in the base: infected or, every third,
  // suspicious; every fourth read-only.
  void AddKnown(const std::string& stem, std::size_t size, unsigned seed, int number) {
    TreeFile file{stem + "known.dat", engine::testing::Patterned(size, seed)};
    if (number % 4 == 0) file.attributes |= platform::kAttrReadOnly;
    const engine::Sample start = engine::testing::SampleOf(file.contents);
    // Regions that end on a byte other than zero, as every record's do.
    std::uint16_t length = 12;
    while (start[100 + length - 1] == 0) ++length;
    std::uint16_t length2 = 8;
    while (start[150 + length2 - 1] == 0) ++length2;
    base::VirusRecord record = engine::testing::RecordMatching(
        start, FileKind::Plain, base::SampleSelector::kStart, 100, length, 150, length2,
        "Rnd." + std::to_string(number));
    if (number % 3 == 0) record.verdict = base::kSuspicionVerdict;
    engine::testing::AppendRecord(base_, record);
    files_.push_back(std::move(file));
  }

  std::mt19937 random_;
  std::vector<TreeFile> files_;
  base::VirusBase base_;
};

// The keyboard of a run that is cancelled at a chosen poll: Esc and "Y"
// arrive once the scanner has looked at the keyboard that often. A file
// named to go is removed when it is opened, that is after the listing and
// before the walk handles it.
class CancellingPlatform final : public FaultPlatform {
 public:
  CancellingPlatform(MemoryPlatform& memory, int cancelAtPoll, std::string goneBeforeHandled)
      : FaultPlatform(memory),
        memory_(memory),
        cancelAtPoll_(cancelAtPoll),
        goneBeforeHandled_(std::move(goneBeforeHandled)) {}
  platform::Console& console() override { return keyboard_; }
  platform::Tree& tree() override { return tree_; }

 private:
  // The keys of the cancel, at the chosen poll.
  class CancellingKeyboard final : public platform::ConsoleWrapper {
   public:
    explicit CancellingKeyboard(CancellingPlatform& owner) : ConsoleWrapper(owner.memory_), owner_(owner) {}
    bool KeyWaiting() override {
      if (++owner_.polls_ == owner_.cancelAtPoll_) owner_.memory_.QueueKeys("\x1bY");
      return ConsoleWrapper::KeyWaiting();
    }

   private:
    CancellingPlatform& owner_;
  };
  // The file named to go, removed as it is opened.
  class VanishingTree final : public platform::TreeWrapper {
   public:
    explicit VanishingTree(CancellingPlatform& owner)
        : TreeWrapper(owner.FaultPlatform::tree()), owner_(owner) {}
    std::unique_ptr<platform::File> OpenEntry(platform::WalkedEntry& file,
                                              platform::Status* status) override {
      if (!owner_.goneBeforeHandled_.empty() && file.name() == "C:/" + owner_.goneBeforeHandled_) {
        EXPECT_TRUE(owner_.memory_.RemoveEntry(file.name()).ok());
      }
      return TreeWrapper::OpenEntry(file, status);
    }

   private:
    CancellingPlatform& owner_;
  };

  MemoryPlatform& memory_;
  int cancelAtPoll_;
  std::string goneBeforeHandled_;
  CancellingKeyboard keyboard_{*this};
  VanishingTree tree_{*this};
  int polls_ = 0;
};

// What a run leaves to compare.
struct RunOutcome {
  int exitCode = 0;
  std::string transcript;
  std::string report;
  std::vector<std::string> filesLeft;
};

RunOutcome RunOver(const RandomTree& tree, const RunCase& runCase, std::size_t workers) {
  MemoryPlatform memory(platform::NamingProfile::kPosix);
  memory.SetNow({2000, 12, 21, 9, 5, 3, 0});
  memory.LeaveLooksToOpens();
  for (const TreeFile& file : tree.files()) {
    if (workers < 2 && file.name == runCase.goneBeforeHandled) continue;
    memory.AddFile("C:/" + file.name, file.contents, file.attributes);
  }
  CancellingPlatform platform(memory, runCase.cancelAtPoll, runCase.goneBeforeHandled);
  platform.Fail(Operation::kOpen, "locked", memory_error::kAccessDenied);
  if (runCase.threadsBeforeRefusal >= 0) {
    platform.FailAfter(Operation::kThreadStart, runCase.threadsBeforeRefusal, memory_error::kIoError);
  }
  if (runCase.listsBeforeFault >= 0) {
    platform.FailAfter(Operation::kList, runCase.listsBeforeFault, memory_error::kIoError);
  }
  std::vector<std::string> arguments{"C:/ZORVCL.EXE", "C:/TREE", "/R"};
  arguments.insert(arguments.end(), runCase.options.begin(), runCase.options.end());
  memory.SetArguments(arguments);

  EngineScanner scanner(platform, workers);
  const RunCollaborators with{scanner, [&](RunContext& run) {
                                run.virusBase = tree.base();
                                run.recordCount = static_cast<std::int32_t>(tree.base().wholeRecords());
                                run.updateText = "Random";
                                run.updateTag = "1";
                              }};
  RunOutcome outcome;
  outcome.exitCode = platform::RunToExit([&] { RunScanner(platform, with); });
  outcome.transcript = memory.transcript();
  outcome.report = memory.Contents("report.txt");
  for (const TreeFile& file : tree.files()) {
    platform::Status status;
    if (memory.OpenExisting("C:/" + file.name, platform::Access::kRead, platform::Share::kReadWrite,
                            &status)) {
      outcome.filesLeft.push_back(file.name);
    }
  }
  return outcome;
}

// Compares the two ways to run a case; returns the outcome of the run
// without workers.
RunOutcome ExpectSameRuns(const RandomTree& tree, const RunCase& runCase) {
  const RunOutcome alone = RunOver(tree, runCase, 1);
  const RunOutcome ahead = RunOver(tree, runCase, kWorkers);
  EXPECT_EQ(ahead.exitCode, alone.exitCode);
  EXPECT_EQ(ahead.transcript, alone.transcript);
  EXPECT_EQ(ahead.report, alone.report);
  EXPECT_EQ(ahead.filesLeft, alone.filesLeft);
  return alone;
}

class ParallelRunTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(ParallelRunTest, ScanningAheadChangesNoByteOfAnyRun) {
  const RandomTree tree(GetParam());
  const std::vector<RunCase> cases = {
      {{}},
      {{"/OK", "/H2"}},
      {{"/E", "/DS"}},
      {{"/EXT", "/E"}},
      {{"/OK"}, 7},
      {{"/E", "/DS", "/OK"}, 25},
      {{}, 0, 3},
      {{"/E"}, 0, 6},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    const RunOutcome alone = ExpectSameRuns(tree, cases[c]);
    if (c == 0) {
      // The tree has something of every kind to show, or the comparisons
      // would prove little.
      for (const char* shown : {": infected Rnd.", ": suspicion Rnd.", "VBS.Virus", "I/O open error",
                                "name too long"}) {
        EXPECT_NE(alone.report.find(shown), std::string::npos) << shown;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ParallelRunTest, ::testing::Values(1u, 2u, 3u, 4u, 5u));

// A file gone between the listing ahead and its handling is left out, as a
// listing that looked at it then would have: the run is that over the tree
// without it, the files after it keep their own verdicts and the scans
// ahead stay in step.
TEST(ParallelVanishTest, AFileGoneBeforeItIsHandledIsLeftOut) {
  const RandomTree tree(7);
  std::vector<std::string> known;
  for (const TreeFile& file : tree.files()) {
    if (file.name.ends_with("known.dat")) known.push_back(file.name);
  }
  ASSERT_GE(known.size(), 3u);
  for (const std::string& gone : {known.front(), known[known.size() / 2], known.back()}) {
    SCOPED_TRACE(gone);
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"/E", "/OK"}}) {
      RunCase runCase{options};
      runCase.goneBeforeHandled = gone;
      const RunOutcome without = ExpectSameRuns(tree, runCase);
      // It would have had a line of its own.
      const std::string leaf = gone.substr(gone.rfind('/') + 1);
      EXPECT_EQ(without.report.find(leaf), std::string::npos);
      EXPECT_NE(RunOver(tree, {options}, 1).report.find(leaf), std::string::npos);
    }
  }
}

// A system that gives fewer threads than asked for, down to none, for the
// workers or the walk: every run is that of one core.
TEST(ParallelThreadTest, RefusedThreadStartsChangeNoByte) {
  const RandomTree tree(5);
  const std::vector<std::string> options{"/E", "/DS", "/OK"};
  const RunOutcome alone = RunOver(tree, {options}, 1);
  // The run's starts: the workers, then the walk.
  for (const int startsBefore : {0, 1, 3, static_cast<int>(kWorkers)}) {
    SCOPED_TRACE(::testing::Message() << startsBefore << " thread starts before the refusal");
    RunCase refused{options};
    refused.threadsBeforeRefusal = startsBefore;
    const RunOutcome ahead = RunOver(tree, refused, kWorkers);
    EXPECT_EQ(ahead.exitCode, alone.exitCode);
    EXPECT_EQ(ahead.transcript, alone.transcript);
    EXPECT_EQ(ahead.report, alone.report);
    EXPECT_EQ(ahead.filesLeft, alone.filesLeft);
  }
}

// A cancel stops the run at the file it came after: no later file is
// reported, counted or deleted, though workers had scanned ahead of it.
TEST(ParallelCancelTest, NothingBeyondTheCancelledFileIsShownOrDeleted) {
  const RandomTree tree(11);
  const RunOutcome all = RunOver(tree, {{"/E", "/DS", "/OK"}}, kWorkers);
  const RunOutcome cancelled = RunOver(tree, {{"/E", "/DS", "/OK"}, 5}, kWorkers);
  EXPECT_EQ(cancelled.exitCode, kExitCancelled);
  EXPECT_NE(cancelled.report.find("Zorv! aborted at: "), std::string::npos);
  const std::size_t okLines = [&] {
    std::size_t count = 0;
    for (std::size_t at = cancelled.report.find(" : Ok!"); at != std::string::npos;
         at = cancelled.report.find(" : Ok!", at + 1)) {
      ++count;
    }
    return count;
  }();
  EXPECT_EQ(okLines, 5u);
  EXPECT_GT(cancelled.filesLeft.size(), all.filesLeft.size());
}

}  // namespace
}  // namespace zorv::app
