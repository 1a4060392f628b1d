/*
 * Sets up a private copy of the samples and a newly built base, then starts the scanner over them
 * and gathers its normalised output. The constructor records the base folder after the build and
 * before any scan, which gives later checks their reference. Run takes path spellings and launcher
 * from the Scanner, so one code path serves different hosts. Runs of one object share its folders:
 * what one deletes or writes is there for the next.
 */
#include "sample_scan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "output_normaliser.h"

namespace fs = std::filesystem;

namespace zorv::acceptance {
namespace {

constexpr std::chrono::seconds kTimeout{60};

// Today's date by the local clock, which is the clock the scanner's age
// test reads.
std::chrono::year_month_day LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // std::tm counts years from 1900 and months from 0.
  return std::chrono::year{local.tm_year + 1900} /
         std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)} /
         std::chrono::day{static_cast<unsigned>(local.tm_mday)};
}

// The date `days` before today by the calendar, as zorvbase takes it.
std::string DateDaysAgo(int days) {
  // Going through sys_days makes the subtraction cross month ends and leap days correctly: 40 days
  // before 10 March of a common year is 29 January. The text has no leading zeros.
  const std::chrono::year_month_day date{std::chrono::sys_days{LocalToday()} -
                                         std::chrono::days{days}};
  char text[32];
  std::snprintf(text, sizeof text, "%d-%u-%u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

}  // namespace

Scanner LinuxScanner() {
  // The program runs directly on this host, so paths and console text need no translation.
  const auto same = [](const std::string& text) { return text; };
  return Scanner{{}, testing::ZorvclPath(), testing::ZorvclPath(), same, same, same};
}

std::string ShippedSamplesFolder() { return testing::SourceDir() + "/data/samples"; }
std::string ShippedSamplesTablePath() { return testing::SourceDir() + "/data/samples.md"; }
std::string ShippedSourcePath() { return testing::SourceDir() + "/data/base/zorv.src"; }

SampleScan::SampleScan(int baseAgeDays) {
  fs::copy(ShippedSamplesFolder(), samples_.path(), fs::copy_options::recursive);
  const testing::ProcessResult built =
      testing::RunProcess({testing::ZorvbasePath(), "build", ShippedSourcePath(), base_.path(),
                           "--date", DateDaysAgo(baseAgeDays)},
                          base_.path(), testing::kNoInput, kTimeout);
  // EXPECT, because a fatal assertion returns from its function and cannot be used in a
  // constructor. After a failed build the test therefore goes on.
  EXPECT_EQ(built.exitCode, 0) << built.out << built.err;
  baseBefore_ = TakeSnapshot(base_.path());
}

std::string ScanOutcome::ExpectedText() const {
  std::string text = "exit code " + std::to_string(process.exitCode) + "\n--- console\n" + console;
  // The absence of a report is written out too, so a report that appears or vanishes changes the
  // text.
  text += report ? "--- report.txt\n" + *report : "--- no report.txt\n";
  if (!process.err.empty()) text += "--- stderr\n" + process.err;
  return text;
}

ScanOutcome SampleScan::Run(const std::vector<std::string>& options,
                            const std::optional<std::string>& keys, const std::string& target,
                            const Scanner& scanner) const {
  std::vector<std::string> command = scanner.launcher;
  // The order matters: the launcher's words, the program, the target, then the options.
  command.push_back(scanner.program);
  command.push_back(scanner.nameOf(samples_ / target));
  command.insert(command.end(), options.begin(), options.end());
  ScanOutcome outcome;
  outcome.process = testing::RunProcess(command, base_.path(), keys, kTimeout);
  const RunPaths paths{scanner.shownFolderOf(samples_.path()), scanner.shownProgram,
                       scanner.elidedFolder, scanner.elidedAs};
  outcome.console = NormaliseConsole(scanner.consoleOf(outcome.process.out), paths);
  // The report is looked for in the base folder because that was the run's current directory.
  if (base_.Exists("report.txt")) outcome.report = NormaliseReport(base_.Read("report.txt"), paths);
  return outcome;
}

}  // namespace zorv::acceptance
