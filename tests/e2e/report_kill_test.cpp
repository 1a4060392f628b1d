// A run killed at a random moment never has shown a verdict, deletion or OK
// line that its report lacks: each line reaches the report before the
// console shows it. Runs of zorvcl with "R O DS" over a tree of suspicious
// and clean files are killed with SIGKILL after random delays spread over
// the length of a whole run; the console output up to the kill is compared
// with the report the run left.

#include <chrono>
#include <cstdio>
#include <random>

#include "e2e_fixture.h"

namespace zorv::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using Microseconds = std::chrono::microseconds;

constexpr int kSuspiciousFiles = 120;
constexpr int kCleanFiles = 40;
constexpr int kKills = 200;
// The runs stop early once this much time has gone, so a slow build (the
// sanitizers) stays within its time-out with fewer kills.
constexpr auto kTimeBudget = std::chrono::seconds(12);

// Runs zorvcl with `arguments` in `cwd`, its standard input closed, and
// kills it with SIGKILL after `delay` unless it has ended by then. Returns
// everything it wrote to standard output.
std::string RunKilledAfter(const std::vector<std::string>& arguments, const std::string& cwd,
                           Microseconds delay) {
  std::vector<std::string> command{zorv::testing::ZorvclPath()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return zorv::testing::RunProcess(command, cwd, zorv::testing::kNoInput, delay).out;
}

// The lines of the console text that carry a name's outcome, as the report
// writes them: a blank before the line as shown (the names are short, so
// the console shows them whole). The part of a line after the last carriage
// return is what remains visible of it; a last line without its line end
// counts too, as far as it was shown.
struct ShownLine {
  std::string text;
  bool ended;
};
std::vector<ShownLine> OutcomeLines(const std::string& console) {
  std::vector<ShownLine> lines;
  std::size_t start = 0;
  while (start < console.size()) {
    const std::size_t end = console.find('\n', start);
    const bool ended = end != std::string::npos;
    std::string line = console.substr(start, ended ? end - start : std::string::npos);
    start = ended ? end + 1 : console.size();
    const std::size_t carriage = line.rfind('\r');
    if (carriage != std::string::npos) line.erase(0, carriage + 1);
    if (line.starts_with("tree/") && Holds(line, " : ")) lines.push_back({" " + line, ended});
  }
  return lines;
}

class ReportKillTest : public ScannerRun {
 protected:
  ReportKillTest() {
    for (int i = 0; i < kCleanFiles; ++i) dir.Write("tree/c" + std::to_string(i) + ".txt", "clean");
  }
  // Gives the tree back the suspicious files the run before deleted and
  // removes that run's report.
  void PrepareTree() const {
    for (int i = 0; i < kSuspiciousFiles; ++i) {
      const std::string name = "tree/s" + std::to_string(i) + ".vbs";
      if (!dir.Exists(name)) dir.Write(name, kSuspiciousVbs);
    }
    std::remove((dir / "report.txt").c_str());
  }
  const std::vector<std::string> arguments_{"tree", "R", "O", "DS"};
};

TEST_F(ReportKillTest, EveryOutcomeLineShownBeforeAKillIsInTheReport) {
  // A whole run, unkilled, gives the length over which the kills spread and
  // shows that every kind of line is there to be checked.
  PrepareTree();
  const auto started = Clock::now();
  const std::string whole = RunKilledAfter(arguments_, dir.path(), std::chrono::seconds(30));
  const auto runLength = std::chrono::duration_cast<Microseconds>(Clock::now() - started);
  ASSERT_TRUE(Holds(whole, " : suspicion VBS.Virus\n")) << whole;
  ASSERT_TRUE(Holds(whole, " : file deleted! \n"));
  ASSERT_TRUE(Holds(whole, " : Ok!\n"));
  ASSERT_EQ(OutcomeLines(whole).size(), 2u * kSuspiciousFiles + kCleanFiles);

  std::mt19937 random(20001221);
  std::uniform_int_distribution<std::int64_t> delays(0, runLength.count());
  int runs = 0, cutShort = 0, linesChecked = 0, missing = 0;
  const auto budgetEnds = Clock::now() + kTimeBudget;
  for (; runs < kKills && Clock::now() < budgetEnds; ++runs) {
    PrepareTree();
    const std::string shown = RunKilledAfter(arguments_, dir.path(), Microseconds(delays(random)));
    const std::string report = dir.Exists("report.txt") ? dir.Read("report.txt") : "";
    if (!Holds(shown, "\nTime                 : ")) ++cutShort;
    for (const ShownLine& line : OutcomeLines(shown)) {
      ++linesChecked;
      const std::string needle = "\r\n" + line.text + (line.ended ? "\r\n" : "");
      if (!Holds(report, needle)) {
        ++missing;
        ADD_FAILURE() << "shown but not in the report:" << line.text;
      }
    }
  }
  std::printf("whole run %lld us; %d runs, %d of them killed before the end; %d shown lines checked, "
              "%d missing from the report\n",
              static_cast<long long>(runLength.count()), runs, cutShort, linesChecked, missing);
  EXPECT_EQ(missing, 0);
  EXPECT_GT(linesChecked, 0);
}

}  // namespace
}  // namespace zorv::e2e
