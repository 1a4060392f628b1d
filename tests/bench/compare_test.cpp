#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using zorv::testing::TempFolder;

// Table rows by their first cell, each row's cells after it.
using Rows = std::map<std::string, std::vector<std::string>>;

Rows TableRows(const std::string& text) {
  Rows rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("| ")) continue;
    std::vector<std::string> cells;
    std::size_t at = 2;
    for (std::size_t end; (end = line.find(" |", at)) != std::string::npos; at = end + 3) {
      cells.push_back(line.substr(at, end - at));
    }
    if (cells.empty()) continue;
    const std::string label = cells.front();
    cells.erase(cells.begin());
    rows[label] = cells;
  }
  return rows;
}

// The scan table's columns after the label.
constexpr std::size_t kFiles = 0;
constexpr std::size_t kFlagged = 1;
// The start-up table's "× baseline" column.
constexpr std::size_t kBaselineRatio = 2;
// The decoding table's columns: records, seconds, the ratios to zorvcl's
// and the baseline's start-ups, runs.
constexpr std::size_t kDecodeRecords = 0;
constexpr std::size_t kDecodeAgainstZorvcl = 2;
constexpr std::size_t kDecodeAgainstBaseline = 3;
constexpr std::size_t kDecodeRuns = 4;
// The parallel tables' columns: the cores, then the files, and in the warm
// table "× 1 core"; the allocation table's count of the empty folder's run
// and allocations per file.
constexpr std::size_t kCores = 0;
constexpr std::size_t kParallelFiles = 1;
constexpr std::size_t kOneCoreRatio = 4;
constexpr std::size_t kEmptyAllocations = 3;
constexpr std::size_t kAllocationsPerFile = 4;
// The thread-count curve's columns: the floor's files and its ratio to the
// best floor, zorvcl's files and ratio, the rounds.
constexpr std::size_t kCurveFloorFiles = 1;
constexpr std::size_t kCurveFloorRatio = 3;
constexpr std::size_t kCurveZorvclFiles = 4;
constexpr std::size_t kCurveZorvclRatio = 6;
constexpr std::size_t kCurveRounds = 9;

class CompareRun : public ::testing::Test {
 protected:
  // Runs compare with a scratch folder of its own, no peers, one round.
  zorv::testing::ProcessResult Compare(std::vector<std::string> arguments) {
    std::vector<std::string> command{ZORV_COMPARE_PATH, "--scratch", scratch / "scratch",
                                     "--repeat",        "1",         "--no-peers"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return zorv::testing::RunProcess(command, scratch.path(), zorv::testing::kNoInput,
                                     std::chrono::seconds(100));
  }

  // Every row the scans and start-ups need, each zorvcl scan counting the
  // floor's `files` and flagging `flagged` files, whatever its base.
  static void ExpectRows(const Rows& rows, const std::vector<std::string>& programs,
                         const std::vector<std::string>& bases, const std::string& files,
                         const std::string& flagged) {
    for (const std::string floor : {"I/O floor", "I/O floor, type-checked open"}) {
      ASSERT_TRUE(rows.contains(floor)) << floor;
      EXPECT_EQ(rows.at(floor)[kFiles], files) << floor;
    }
    for (const std::string& program : programs) {
      for (const std::string& base : bases) {
        const std::string scan = program + ", " + base;
        ASSERT_TRUE(rows.contains(scan)) << scan;
        EXPECT_EQ(rows.at(scan)[kFiles], files) << scan;
        EXPECT_EQ(rows.at(scan)[kFlagged], flagged) << scan;
        EXPECT_TRUE(rows.contains(program + " start-up, " + base)) << base;
        EXPECT_TRUE(rows.contains("decoding alone, " + base)) << base;
        EXPECT_TRUE(rows.contains(base)) << base;
      }
    }
  }

  TempFolder scratch;
};

TEST_F(CompareRun, GeneratedTreeGivesEveryRowWithTheFloorsCount) {
  const auto result = Compare({"--files", "40", "--records", "60", "--startup", "60,120",
                               "--baseline", zorv::testing::ZorvclPath()});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  const Rows rows = TableRows(result.out);
  ExpectRows(rows, {"zorvcl", "baseline"}, {"shipped", "60 concentrated", "60 uniform"}, "40", "0");
  // Start-up sizes beyond the scanned bases are concentrated bases of their own.
  ASSERT_TRUE(rows.contains("zorvcl start-up, 120 concentrated"));
  EXPECT_FALSE(rows.at("zorvcl start-up, 120 concentrated")[kBaselineRatio].empty());
  EXPECT_EQ(rows.at("120 concentrated")[0], "120");
  EXPECT_TRUE(rows.contains("baseline start-up, 120 concentrated"));
  // Each start-up base is decoded alone, against both programs' start-ups.
  ASSERT_TRUE(rows.contains("decoding alone, 120 concentrated"));
  const std::vector<std::string>& decoded = rows.at("decoding alone, 120 concentrated");
  EXPECT_EQ(decoded[kDecodeRecords], "120");
  EXPECT_FALSE(decoded[kDecodeAgainstZorvcl].empty());
  EXPECT_FALSE(decoded[kDecodeAgainstBaseline].empty());
  EXPECT_EQ(decoded[kDecodeRuns], "1");
  EXPECT_NE(result.out.find("Every zorvcl run counted the floor's files."), std::string::npos);
}

// The shipped samples with links, a special file, a hidden folder and a
// subfolder: the floor walks what the scanner walks, the shipped records
// keep matching among the random ones, and no random record matches.
TEST_F(CompareRun, GivenFolderIsCountedAlikeAndRandomRecordsMatchNothing) {
  TempFolder corpus;
  int files = 0;
  for (const auto& sample : fs::directory_iterator(zorv::testing::SourceDir() + "/data/samples")) {
    fs::copy_file(sample.path(), corpus / sample.path().filename().string());
    ++files;
  }
  corpus.Write("sub/deeper/notes.txt", "nothing to see");
  corpus.Write(".hidden/skipped.com", "not walked");
  ++files;
  ASSERT_EQ(::symlink((corpus / "eicar.com").c_str(), (corpus / "link.com").c_str()), 0);
  ASSERT_EQ(::symlink(corpus.path().c_str(), (corpus / "sub/loop").c_str()), 0);
  ASSERT_EQ(::mkfifo((corpus / "pipe.com").c_str(), 0600), 0);

  const auto result = Compare({"--corpus", corpus.path(), "--records", "50", "--startup", "50"});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  const Rows rows = TableRows(result.out);
  ASSERT_TRUE(rows.contains("zorvcl, shipped"));
  const std::string flagged = rows.at("zorvcl, shipped")[kFlagged];
  EXPECT_NE(flagged, "0");
  ExpectRows(rows, {"zorvcl"}, {"shipped", "50 concentrated", "50 uniform"}, std::to_string(files),
             flagged);
}

// The parallel sections alone: a row for each set of cores that fits and
// for all of them, each counting the floor's files, in the warm table and in
// the thread-count curve beside the parallel floor; the large base on one
// and up to eight cores; the cold runs; allocations per file from counted runs.
TEST_F(CompareRun, ParallelSectionsGiveARowForEachSetOfCores) {
  const auto result = Compare({"--files", "30", "--records", "40,70", "--workers", "2,1,1000",
                               "--parallel", "--cold", "--allocations"});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  const Rows rows = TableRows(result.out);
  EXPECT_FALSE(rows.contains("I/O floor")) << "the side-by-side tables were not asked for";
  ASSERT_TRUE(rows.contains("I/O floor, 1 thread"));
  ASSERT_TRUE(rows.contains("I/O floor cold, 1 thread"));
  EXPECT_EQ(rows.at("I/O floor, 1 thread")[kParallelFiles], "30");
  ASSERT_TRUE(rows.contains("I/O floor, type-checked open, 1 thread"));
  EXPECT_EQ(rows.at("I/O floor, type-checked open, 1 thread")[kParallelFiles], "30");
  cpu_set_t mask;
  ASSERT_EQ(::sched_getaffinity(0, sizeof mask, &mask), 0);
  const long usable = CPU_COUNT(&mask);
  auto cores = [](long n) { return std::to_string(n) + (n == 1 ? " core" : " cores"); };
  std::vector<std::string> scans;
  for (const long n : {1L, 2L, usable}) scans.push_back("zorvcl, shipped, " + cores(n));
  for (const long n : {1L, std::min(8L, usable)}) {
    scans.push_back("zorvcl, 70 concentrated, " + cores(n));
  }
  for (const long n : {1L, usable}) scans.push_back("zorvcl cold, shipped, " + cores(n));
  for (const std::string& scan : scans) {
    ASSERT_TRUE(rows.contains(scan)) << scan << "\n" << result.out;
    EXPECT_EQ(rows.at(scan)[kParallelFiles], "30") << scan;
  }
  // Against itself, one core is 1.
  EXPECT_EQ(rows.at("zorvcl, shipped, 1 core")[kOneCoreRatio], "1.000");
  EXPECT_EQ(rows.at("zorvcl, shipped, 1 core")[kCores], "0");
  for (const long n : {1L, 2L, usable}) {
    ASSERT_TRUE(rows.contains(cores(n))) << cores(n) << "\n" << result.out;
    const std::vector<std::string>& point = rows.at(cores(n));
    EXPECT_EQ(point[kCurveFloorFiles], "30") << cores(n);
    EXPECT_EQ(point[kCurveZorvclFiles], "30") << cores(n);
    EXPECT_FALSE(point[kCurveFloorRatio].empty()) << cores(n);
    // On one core the start-up is subtracted, and on a tree this small a
    // busy machine may make it outlast the scan: that round has no ratio.
    if (n == 1 && point[kCurveRounds] == "0") continue;
    EXPECT_FALSE(point[kCurveZorvclRatio].empty()) << cores(n);
    EXPECT_EQ(point[kCurveRounds], "1") << cores(n);
  }
  // On one core the best floor is the one-thread floor itself.
  EXPECT_EQ(rows.at("1 core")[kCurveFloorRatio], "1.000");
  EXPECT_NE(result.out.find("On one core only, zorvcl's start-up"), std::string::npos);
  if (std::string(ZORV_ALLOCATION_COUNTER).empty()) {
    EXPECT_NE(result.out.find("Heap allocations: not counted"), std::string::npos);
    return;
  }
  for (const long n : {1L, std::min(4L, usable)}) {
    const std::string counted = "zorvcl allocations, tree, " + cores(n);
    ASSERT_TRUE(rows.contains(counted)) << counted;
    const std::vector<std::string>& cells = rows.at(counted);
    EXPECT_EQ(cells[kParallelFiles], "30");
    // The empty folder's run allocates too (the base, the options), and
    // each file more.
    EXPECT_NE(cells[kEmptyAllocations], "0");
    EXPECT_GT(std::stod(cells[kAllocationsPerFile]), 0) << counted;
  }
}

TEST_F(CompareRun, HelpListsTheOptions) {
  const auto result = Compare({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  for (const std::string option :
       {"--parallel", "--cold", "--allocations", "--workers", "--comparison", "--corpus"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
}

TEST_F(CompareRun, RefusesBadOptions) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{{"--repeat", "0"},
                                                                     {"--records", "12,x"},
                                                                     {"--bogus"},
                                                                     {"--files"},
                                                                     {"--workers", "0,2"}}) {
    const auto result = Compare(arguments);
    EXPECT_EQ(result.exitCode, 2) << arguments.front();
    EXPECT_NE(result.err.find("usage: compare"), std::string::npos) << arguments.front();
  }
}

}  // namespace
