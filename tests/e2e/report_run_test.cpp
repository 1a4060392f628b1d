// The report across runs: header once, lines in run order, a read-only
// report left alone with a non-zero exit code.
#include <sys/stat.h>

#include "e2e_fixture.h"

namespace zorv::e2e {
namespace {

using ReportRunTest = ScannerRun;

TEST_F(ReportRunTest, RunsAppendTheirLinesAfterOneHeader) {
  dir.Write("tree/odd.vbs", kSuspiciousVbs);
  ASSERT_EQ(Scan({dir / "tree", "/r"}).exitCode, 0);
  ASSERT_EQ(Scan({dir / "tree", "-R"}).exitCode, 0);
  const std::string report = dir.Read("report.txt");
  EXPECT_TRUE(report.starts_with("\"Zorv! Console\" ver: 3.00.220 \r\n\r\n\"Zorv! console\" created report at:  "));
  EXPECT_EQ(report.find("\"Zorv! Console\"", 1), std::string::npos);
  const std::string verdict = " " + Walked("tree/odd.vbs") + " : suspicion VBS.Virus\r\n";
  const auto first = report.find(verdict);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(report.find(verdict, first + 1), std::string::npos);
  // Each run: created stamp, base line, start stamp, verdicts, empty line, stop stamp.
  const auto started = report.find("\r\nStarted at:   ");
  const auto stopped = report.find("\r\n\r\nZorv! stoped at:   ");
  EXPECT_LT(report.find("\r\nVirus: -1  Update:  []\r\n"), started);
  EXPECT_LT(started, first);
  EXPECT_LT(first, stopped);
}

TEST_F(ReportRunTest, ReadOnlyReportIsLeftByteForByteAndTheRunFails) {
  const std::string old = "older run\r\nwithout a line end";
  dir.Write("report.txt", old);
  dir.SetMode("report.txt", 0444);
  const auto result = Scan({dir / "missing", "/r"}, "k");
  EXPECT_EQ(result.exitCode, 13);
  EXPECT_EQ(result.out, "\aError creating report file!  \nPress any key ...\n");
  EXPECT_EQ(dir.Read("report.txt"), old);
}

}  // namespace
}  // namespace zorv::e2e
