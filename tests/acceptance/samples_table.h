// The table of data/samples.md: every shipped sample with the verdict it
// must get, in the words "infected NAME", "suspicion NAME", "clean" or
// "not scanned".
//
//   | Sample | What it is | Level 1 | Level 2 ("H2") | Only executables ("EXT") |
//   |---|---|---|---|---|
//   | `clean.txt` | plain text that nothing reports | clean | clean | not scanned |
#pragma once

#include <map>
#include <string>

namespace zorv::acceptance {

inline constexpr const char* kClean = "clean";
inline constexpr const char* kNotScanned = "not scanned";

struct SampleVerdicts {
  std::string level1;
  std::string level2;
  std::string onlyExecutables;  // at level 1
};

using SamplesTable = std::map<std::string, SampleVerdicts>;

// The rows of the table, by file name; a malformed or repeated row fails
// the test.
SamplesTable ReadSamplesTable(const std::string& path);

// The verdict a run must give the sample: the column of its options; at
// level 2 with only executables, "not scanned" or the level 2 verdict.
std::string ExpectedVerdict(const SampleVerdicts& sample, bool maxHeuristic, bool onlyExecutables);

// The verdict of every sample that a normalised report names, by file name,
// in the words of the table ("clean" for an OK line).
std::map<std::string, std::string> ReportedVerdicts(const std::string& normalisedReport);

}  // namespace zorv::acceptance
