// The option words: any case, "/" or "-" optional, the target counts as a
// word, unknown words ignored, and the ordered word set deciding ALL/EXT.
#include "app/options.h"

#include <gtest/gtest.h>

namespace zorv::app {
namespace {

struct OptionCase {
  std::vector<std::string> arguments;
  ScanOptions expected;
};

// Names the case by its arguments in test listings.
void PrintTo(const OptionCase& c, std::ostream* out) {
  for (const std::string& argument : c.arguments) *out << '[' << argument << ']';
}

ScanOptions With(void (*set)(ScanOptions&)) {
  ScanOptions options;
  set(options);
  return options;
}

class OptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionsTest, SetsTheSwitchesOfTheWords) {
  std::vector<std::string> arguments{"C:\\ZORVCL.EXE"};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const ScanOptions got = ParseOptions(arguments);
  const ScanOptions& want = GetParam().expected;
  EXPECT_EQ(got.report, want.report);
  EXPECT_EQ(got.virusList, want.virusList);
  EXPECT_EQ(got.allFiles, want.allFiles);
  EXPECT_EQ(got.maxHeuristic, want.maxHeuristic);
  EXPECT_EQ(got.deleteInfected, want.deleteInfected);
  EXPECT_EQ(got.deleteSuspicious, want.deleteSuspicious);
  EXPECT_EQ(got.okMessages, want.okMessages);
}

const auto kReportAndOk = With([](ScanOptions& o) { o.report = o.okMessages = true; });

INSTANTIATE_TEST_SUITE_P(
    Words, OptionsTest,
    ::testing::Values(
        OptionCase{{"C:"}, ScanOptions{}},
        OptionCase{{"C:", "/r", "/o"}, kReportAndOk},
        OptionCase{{"C:", "r", "-O"}, kReportAndOk},
        OptionCase{{"c:", "/R", "/ok"}, kReportAndOk},
        // The target itself is a word: "/r" alone is target and switch.
        OptionCase{{"/r"}, With([](ScanOptions& o) { o.report = true; })},
        OptionCase{{"e"}, With([](ScanOptions& o) { o.deleteInfected = true; })},
        // EXT comes after ALL in the ordered set, whatever the order typed.
        OptionCase{{"C:", "/ext", "/all"}, With([](ScanOptions& o) { o.allFiles = false; })},
        OptionCase{{"C:", "/all", "/ext"}, With([](ScanOptions& o) { o.allFiles = false; })},
        OptionCase{{"C:", "/h1", "/h", "-", "/", "//r", "--e", "/rr"}, ScanOptions{}},
        OptionCase{{"C:", "/h2", "/vl", "/ds"}, With([](ScanOptions& o) {
                     o.maxHeuristic = o.virusList = o.deleteSuspicious = true;
                   })},
        OptionCase{{"C:", "/E", "/E", "-e"}, With([](ScanOptions& o) { o.deleteInfected = true; })}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace zorv::app
