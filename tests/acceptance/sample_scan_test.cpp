// The acceptance suite: the built zorvcl over a copy of the shipped samples
// with a base built from the shipped signature source, for a table of option
// sets. Each run's exit code, console (from the base loading line on) and
// report are normalised (see output_normaliser.h) and compared with
// expected/<case>.txt, so that any change in a verdict, a count, an order or
// a text shows as a diff. Each run must also delete exactly the samples its
// options ask for ("E" the infected, "DS" the suspicious ones, by the table
// of data/samples.md), leave every other sample byte for byte as it was and
// change nothing in the base folder but the report.
//
// The expected files hold trailing blanks that matter. After an intended
// change of the output, regenerate them and review the diff line by line
// against data/samples.md before committing:
//
//   ZORV_UPDATE_EXPECTED=1 ./acceptance_test --gtest_filter='SampleRuns/*'
#include "sample_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "common/ascii_case.h"
#include "expected_file.h"
#include "folder_snapshot.h"
#include "samples_table.h"
#include "win32_runs.h"

namespace zorv::acceptance {
namespace {

constexpr int kWarningFromDays = 30;
constexpr int kOutdatedAgeDays = 40;
constexpr const char* kOutdated = "*** Antivirus base is outdate *** ";
// Esc, "n" (go on), a key that stays in the buffer, then Esc and "y" after
// the next clean file: the scan is cancelled there.
constexpr const char* kCancelKeys = "\x1bnx\x1by";

struct AcceptanceCase {
  const char* name;  // of the expected file and the test
  std::vector<std::string> options;
  std::optional<std::string> keys = testing::kNoInput;
  int baseAgeDays = 0;
  std::string target = "";  // inside the samples' folder; "" is the folder itself

  [[nodiscard]] bool Has(const std::string& option) const {
    return std::find(options.begin(), options.end(), option) != options.end();
  }
};

void PrintTo(const AcceptanceCase& c, std::ostream* out) { *out << c.name; }

const AcceptanceCase kCases[] = {
    {"no_options", {}},
    {"report_only", {"R"}},
    {"report_h2", {"R", "H2"}},
    {"report_ext", {"R", "EXT"}},
    {"report_ok", {"R", "OK"}},
    {"report_e", {"R", "E"}},
    {"report_ds", {"R", "DS"}},
    {"report_h2_ok", {"R", "H2", "OK"}},
    {"report_e_ds", {"R", "E", "DS"}},
    {"report_ext_h2", {"R", "EXT", "H2"}},
    {"e_ds_h2", {"E", "DS", "H2"}},
    {"report_h2_batch_mask", {"R", "H2"}, testing::kNoInput, 0, "*.bat"},
    {"report_cancelled", {"R"}, kCancelKeys},
    {"report_vl_outdated_base", {"R", "VL"}, testing::kNoInput, kOutdatedAgeDays, "eicar.com"},
};

// The samples the case's options delete, by the verdicts of data/samples.md.
std::set<std::string> ExpectedGone(const AcceptanceCase& c) {
  std::set<std::string> gone;
  if (!c.Has("E") && !c.Has("DS")) return gone;
  EXPECT_TRUE(c.target.empty() && !c.keys)
      << "deletions are worked out for whole runs over the folder";
  for (const auto& [name, verdicts] : ReadSamplesTable(ShippedSamplesTablePath())) {
    const std::string verdict = ExpectedVerdict(verdicts, c.Has("H2"), c.Has("EXT"));
    if ((c.Has("E") && verdict.starts_with("infected")) ||
        (c.Has("DS") && verdict.starts_with("suspicion"))) {
      gone.insert(name);
    }
  }
  return gone;
}

// Runs the case with `scanner` and checks what it printed, reported, deleted
// and kept; `matchesExpected` compares the outcome's text with the case's
// expectation.
template <typename MatchesExpected>
void CheckCase(const AcceptanceCase& c, const Scanner& scanner, MatchesExpected matchesExpected) {
  const SampleScan scan(c.baseAgeDays);
  const ScanOutcome outcome = scan.Run(c.options, c.keys, c.target, scanner);

  EXPECT_TRUE(matchesExpected(outcome.ExpectedText()));
  EXPECT_EQ(outcome.process.out.find(kOutdated) != std::string::npos,
            c.baseAgeDays >= kWarningFromDays)
      << outcome.console;
  EXPECT_EQ(outcome.report.has_value(), c.Has("R"));

  FolderSnapshot expectedSamples = TakeSnapshot(ShippedSamplesFolder());
  for (const std::string& name : ExpectedGone(c)) expectedSamples.erase(name);
  EXPECT_EQ(SnapshotChanges(expectedSamples, TakeSnapshot(scan.samplesFolder())),
            std::vector<std::string>{})
      << "samples left in " << scan.samplesFolder();

  FolderSnapshot base = TakeSnapshot(scan.baseFolder());
  base.erase("report.txt");
  EXPECT_EQ(SnapshotChanges(scan.baseBefore(), base), std::vector<std::string>{})
      << "in the base folder, the run's current directory";
}

std::string CaseName(const ::testing::TestParamInfo<AcceptanceCase>& info) {
  return info.param.name;
}

class Cases : public ::testing::TestWithParam<AcceptanceCase> {};

TEST_P(Cases, GiveTheExpectedOutputAndTouchOnlyWhatTheyShould) {
  const AcceptanceCase& c = GetParam();
  CheckCase(c, LinuxScanner(),
            [&](const std::string& text) { return MatchesExpectedFile(c.name, text); });
}

INSTANTIATE_TEST_SUITE_P(SampleRuns, Cases, ::testing::ValuesIn(kCases), CaseName);

// The same cases on ZORVCL.EXE under wine, only where the Win32 build's
// tests name it (win32_runs.h); their expectations are the Linux ones
// through the mapping, never files of their own.
class Win32Cases : public ::testing::TestWithParam<AcceptanceCase> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Win32Cases);

Scanner Win32Scanner(const Win32Setting& setting) {
  const auto nameOf = [setting](const std::string& hostPath) {
    return WinePath(setting, hostPath);
  };
  return Scanner{
      {"wine"},
      setting.program,
      WinePath(setting, setting.program),
      nameOf,
      [nameOf](const std::string& hostPath) { return common::UpperAscii(nameOf(hostPath)); },
      WithLfLineEnds,
      std::string(1, setting.drive) + ":\\...\\",
      "<SAMPLES>\\"};
}

TEST_P(Win32Cases, GiveTheLinuxOutputThroughTheMapping) {
  const AcceptanceCase& c = GetParam();
  const std::optional<Win32Setting> setting = Win32SettingFromEnvironment();
  ASSERT_TRUE(setting.has_value());
  CheckCase(c, Win32Scanner(*setting), [&](const std::string& text) {
    return MatchesDerivedExpectation(c.name, text, Win32Expectation);
  });
}

std::vector<AcceptanceCase> Win32CaseList() {
  if (!Win32SettingFromEnvironment()) return {};
  return std::vector<AcceptanceCase>(std::begin(kCases), std::end(kCases));
}

INSTANTIATE_TEST_SUITE_P(Win32SampleRuns, Win32Cases, ::testing::ValuesIn(Win32CaseList()),
                         CaseName);

}  // namespace
}  // namespace zorv::acceptance
