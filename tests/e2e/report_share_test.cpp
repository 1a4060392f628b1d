// Runs that share one report and a report that can no longer grow:
// - runs with "R" started together in one folder make the report once,
//   with one header, and every verdict and deletion line each of them shows
//   is in it exactly once and whole, after that run's own stamp;
// - a report under a file size limit (RLIMIT_FSIZE with SIGXFSZ ignored,
//   so the write that passes it is short) ends the run at that write with
//   its run-time error: the report ends with a whole line, and of the
//   deletions at most the last one shown is missing from it.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <map>
#include <thread>

#include "e2e_fixture.h"

namespace zorv::e2e {
namespace {

constexpr const char* kHeader = "\"Zorv! Console\" ver: 3.00.220 ";
constexpr const char* kCreatedStamp = "\"Zorv! console\" created report at:  ";
constexpr const char* kSuspicion = " : suspicion VBS.Virus";
constexpr const char* kDeleted = " : file deleted! ";

// The lines of `text` split at `end`; a last part without it is a line too.
std::vector<std::string> Split(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = text.find(end); at != std::string::npos; at = text.find(end, start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + end.size();
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The verdict and deletion lines of a console, as the report writes them:
// a blank before the line as shown (the part after its last carriage
// return).
std::vector<std::string> OutcomeLines(const std::string& console) {
  std::vector<std::string> lines;
  for (std::string line : Split(console, "\n")) {
    line.erase(0, line.rfind('\r') == std::string::npos ? 0 : line.rfind('\r') + 1);
    if (line.starts_with("tree") && Holds(line, " : ")) lines.push_back(" " + line);
  }
  return lines;
}

// Whether a report line is one a run writes besides its outcome lines.
bool IsRunLine(const std::string& line) {
  return line.empty() || line == kHeader || line.starts_with(kCreatedStamp) ||
         line.starts_with("Virus: ") || line.starts_with("Started at:   ") ||
         line.starts_with("Zorv! stoped at:   ");
}

class ReportShareTest : public ScannerRun {
 protected:
  // `count` suspicious scripts in the folder `tree`, in walk order.
  void MakeTree(const std::string& tree, int count) const {
    for (int i = 0; i < count; ++i) {
      char leaf[16];
      std::snprintf(leaf, sizeof leaf, "s%04d.vbs", i);
      dir.Write(tree + "/" + leaf, kSuspiciousVbs);
    }
  }
  int FilesLeft(const std::string& tree, int count) const {
    int left = 0;
    for (int i = 0; i < count; ++i) {
      char leaf[16];
      std::snprintf(leaf, sizeof leaf, "s%04d.vbs", i);
      left += dir.Exists(tree + "/" + leaf) ? 1 : 0;
    }
    return left;
  }
};

TEST_F(ReportShareTest, RunsStartedTogetherShareOneReportLineByLine) {
  constexpr int kRuns = 8;
  constexpr int kFilesPerRun = 400;
  for (int run = 0; run < kRuns; ++run) MakeTree("tree" + std::to_string(run), kFilesPerRun);
  std::vector<zorv::testing::ProcessResult> results(kRuns);
  std::vector<std::thread> runs;
  for (int run = 0; run < kRuns; ++run) {
    runs.emplace_back(
        [&, run] { results[run] = Scan({"tree" + std::to_string(run), "/r", "/ds"}); });
  }
  for (std::thread& run : runs) run.join();

  const std::string report = dir.Read("report.txt");
  EXPECT_TRUE(report.starts_with(std::string(kHeader) + "\r\n\r\n" + kCreatedStamp));
  EXPECT_TRUE(report.ends_with("\r\n"));
  EXPECT_EQ(Count(report, kHeader), 1);
  EXPECT_EQ(Count(report, kCreatedStamp), kRuns);
  // Every line of the report is whole: one a run writes, or a line a
  // console showed.
  std::map<std::string, int> inReport;
  for (const std::string& line : Split(report, "\r\n")) ++inReport[line];
  int shown = 0, missing = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    EXPECT_EQ(results[run].exitCode, 0) << results[run].out;
    const std::vector<std::string> lines = OutcomeLines(results[run].out);
    EXPECT_EQ(lines.size(), 2u * kFilesPerRun);
    for (const std::string& line : lines) {
      ++shown;
      if (inReport[line] != 1) ++missing;
      inReport[line] = 0;  // counted: whatever is left below was shown by no run
    }
  }
  int foreign = 0;
  for (const auto& [line, count] : inReport) {
    if (count > 0 && !IsRunLine(line)) {
      ++foreign;
      ADD_FAILURE() << "a report line no run showed: " << line;
    }
  }
  std::printf("%d runs: %d lines shown, %d not exactly once in the report, %d torn or foreign\n",
              kRuns, shown, missing, foreign);
  EXPECT_EQ(missing, 0);
}

// Where the limit cuts the report: inside the verdict line or inside the
// deletion line of the file `cutAt` (in walk order).
struct LimitCase {
  const char* label;
  bool inDeletionLine;
};

TEST_F(ReportShareTest, AReportThatCannotGrowEndsTheRunAtTheFailedLine) {
  constexpr int kFiles = 60;
  constexpr int kCutAt = 20;
  // A write past the limit is then short and fails with EFBIG, as a full
  // disk's would; the disposition is inherited by the scanner.
  std::signal(SIGXFSZ, SIG_IGN);
  for (const LimitCase& c :
       {LimitCase{"in a verdict line", false}, LimitCase{"in a deletion line", true}}) {
    SCOPED_TRACE(c.label);
    std::remove((dir / "report.txt").c_str());
    MakeTree("tree", kFiles);
    const std::string earlier = "earlier run\r\n";
    dir.Write("report.txt", earlier);
    // The lines before the files' lines: the created and started stamps,
    // of fixed length, and the base line of a folder without a base.
    const std::string stamp = "  01/01/2000 00:00:00 \r\n";
    std::size_t before = earlier.size() + std::string(kCreatedStamp).size() - 2 + stamp.size() +
                         std::string("Virus: -1  Update:  []\r\n").size() +
                         std::string("Started at: ").size() + stamp.size();
    const std::size_t name = std::string(" tree/s0000.vbs").size();
    const std::size_t verdictLine = name + std::string(kSuspicion).size() + 2;
    const std::size_t deletionLine = name + std::string(kDeleted).size() + 2;
    before += kCutAt * (verdictLine + deletionLine) + (c.inDeletionLine ? verdictLine : 0);
    const std::size_t limit = before + 5;
    const auto result = zorv::testing::RunProcess(
        {"prlimit", "--fsize=" + std::to_string(limit), "--", zorv::testing::ZorvclPath(), "tree",
         "/r", "/ds"},
        dir.path(), "", kTimeout);
    const std::string report = dir.Read("report.txt");
    EXPECT_EQ(result.exitCode, EFBIG) << result.out << result.err;
    EXPECT_EQ(result.err, "Runtime error 27 at write report.txt\n");
    EXPECT_FALSE(Holds(result.out, "Scanned files"));
    EXPECT_TRUE(report.ends_with("\r\n"));
    EXPECT_EQ(report.size(), before);
    const int deleted = kFiles - FilesLeft("tree", kFiles);
    const int recorded = Count(report, kDeleted);
    const int shownDeleted = Count(result.out, kDeleted);
    // Every deletion is shown; the report lacks at most the last one, and
    // none came after the failed line.
    EXPECT_EQ(shownDeleted, deleted);
    EXPECT_EQ(recorded, kCutAt);
    EXPECT_EQ(deleted, kCutAt + (c.inDeletionLine ? 1 : 0));
  }
  std::signal(SIGXFSZ, SIG_DFL);
}

}  // namespace
}  // namespace zorv::e2e
