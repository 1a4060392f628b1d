/*
 * Reads the expected verdicts from a Markdown table and the actual ones from a normalised report.
 * Both sides are reduced to the same words under the same file names, so they can be compared as
 * plain strings. ExpectedVerdict chooses the table column that fits the scan options.
 */
#include "samples_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace zorv::acceptance {
namespace {

constexpr std::string_view kSampleLine = " <SAMPLES>/";

// The result points into the caller's text, which must outlive it.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The row must not be empty, as its first character is removed unchecked. Text after the last "|"
// is dropped: "| a | b |" gives "a" and "b".
std::vector<std::string> Cells(std::string_view row) {
  std::vector<std::string> cells;
  row.remove_prefix(1);  // the leading "|"
  for (std::size_t end = row.find('|'); end != std::string_view::npos; end = row.find('|')) {
    cells.emplace_back(Trimmed(row.substr(0, end)));
    row.remove_prefix(end + 1);
  }
  return cells;
}

// "infected NAME" for ": infected NAME", "suspicion COM.Virus" for
// " : suspicion COM.Virus", "clean" for " : Ok!".
std::string TableWords(std::string_view verdict) {
  verdict = Trimmed(verdict);
  if (verdict.starts_with(':')) verdict.remove_prefix(1);
  verdict = Trimmed(verdict);
  return verdict == "Ok!" ? kClean : std::string(verdict);
}

}  // namespace

SamplesTable ReadSamplesTable(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot read " << path;
  SamplesTable table;
  for (std::string line; std::getline(in, line);) {
    // Prose, the heading and the rule below it do not start this way and are passed over.
    if (!line.starts_with("| `")) continue;
    const std::vector<std::string> cells = Cells(line);
    // Three characters are the two backticks and a name of at least one; the opening backtick is
    // certain from the test above.
    if (cells.size() != 5 || cells[0].size() < 3 || !cells[0].ends_with('`')) {
      ADD_FAILURE() << path << ": a row needs five cells and a file name in backticks: " << line;
      continue;
    }
    const std::string name = cells[0].substr(1, cells[0].size() - 2);
    // emplace keeps the first row of a repeated name.
    if (!table.emplace(name, SampleVerdicts{cells[2], cells[3], cells[4]}).second) {
      ADD_FAILURE() << path << ": " << name << " has two rows";
    }
  }
  return table;
}

std::string ExpectedVerdict(const SampleVerdicts& sample, bool maxHeuristic, bool onlyExecutables) {
  // With both options a scanned file gets its level2 verdict, and only a file marked kNotScanned
  // keeps the onlyExecutables cell. Without maxHeuristic that cell decides alone.
  if (onlyExecutables && (!maxHeuristic || sample.onlyExecutables == kNotScanned)) {
    return sample.onlyExecutables;
  }
  return maxHeuristic ? sample.level2 : sample.level1;
}

std::map<std::string, std::string> ReportedVerdicts(const std::string& normalisedReport) {
  std::map<std::string, std::string> verdicts;
  std::istringstream in(normalisedReport);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(kSampleLine)) continue;
    const std::string_view rest = std::string_view(line).substr(kSampleLine.size());
    // The first " :" ends the name: " <SAMPLES>/a.com : Ok!" gives "a.com" with kClean. Lines
    // without it carry no verdict.
    const std::size_t colon = rest.find(" :");
    if (colon == std::string_view::npos) continue;
    verdicts.emplace(Trimmed(rest.substr(0, colon)), TableWords(rest.substr(colon)));
  }
  return verdicts;
}

}  // namespace zorv::acceptance
