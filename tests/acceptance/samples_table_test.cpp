// data/samples.md tells a user what each shipped sample must get; these
// runs keep it true: every sample is listed, and each column is the verdict
// the scanner gives.
#include "samples_table.h"

#include <gtest/gtest.h>

#include <set>

#include "folder_snapshot.h"
#include "sample_scan.h"

namespace zorv::acceptance {
namespace {

// Compares the table's names with the files of the samples folder as sets, so a file without a row
// fails just as a row without a file does. Then scans once per verdict column and looks up each
// row's name in that run's report.
TEST(SamplesTable, ListsEverySampleOnce) {
  std::set<std::string> files;
  for (const auto& [name, bytes] : TakeSnapshot(ShippedSamplesFolder())) files.insert(name);
  std::set<std::string> listed;
  for (const auto& [name, verdicts] : ReadSamplesTable(ShippedSamplesTablePath())) {
    listed.insert(name);
  }
  EXPECT_EQ(listed, files);
}

struct Column {
  const char* title;
  std::vector<std::string> options;
  bool maxHeuristic;
  bool onlyExecutables;
};

TEST(SamplesTable, GivesTheVerdictsOfTheScan) {
  const SamplesTable table = ReadSamplesTable(ShippedSamplesTablePath());
  ASSERT_FALSE(table.empty());
  // The flags must agree with the options beside them: "H2" with maxHeuristic, "EXT" with
  // onlyExecutables. "OK" gives clean files a report line too, which keeps "clean" apart from "not
  // scanned".
  const Column columns[] = {
      {"Level 1", {"R", "OK"}, false, false},
      {"Level 2", {"R", "OK", "H2"}, true, false},
      {"Only executables", {"R", "OK", "EXT"}, false, true},
  };
  for (const Column& column : columns) {
    const ScanOutcome outcome = SampleScan().Run(column.options);
    ASSERT_TRUE(outcome.report.has_value());
    const std::map<std::string, std::string> reported = ReportedVerdicts(*outcome.report);
    for (const auto& [name, verdicts] : table) {
      const auto found = reported.find(name);
      // A sample that the report does not name counts as "not scanned".
      const std::string verdict = found == reported.end() ? kNotScanned : found->second;
      EXPECT_EQ(ExpectedVerdict(verdicts, column.maxHeuristic, column.onlyExecutables), verdict)
          << name << ", column " << column.title;
    }
  }
}

}  // namespace
}  // namespace zorv::acceptance
