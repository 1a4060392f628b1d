/*
 * Compares a run's text with a stored file and explains a mismatch as a line diff. Both matchers
 * read the whole file in binary mode and hand it to Compared, which tests for equality and builds
 * the diff only on failure. LineDiff splits both texts, gets an edit script from their longest
 * common subsequence and prints the changes with their context. Only MatchesExpectedFile looks at
 * the update variable, and it does so before it reads.
 */
#include "expected_file.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <vector>

namespace zorv::acceptance {
namespace {

constexpr std::size_t kContext = 2;

// Only the exact value "1" counts; an unset, empty or different value leaves the files alone.
bool UpdateRequested() {
  const char* update = std::getenv("ZORV_UPDATE_EXPECTED");
  return update != nullptr && std::string_view(update) == "1";
}

// getline drops the "\n" and adds no empty line after a final one: "a\nb\n" gives two lines. A
// "\r" stays part of its line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct DiffLine {
  char mark;  // ' ' in both, '-' expected only, '+' actual only
  std::string text;
};

// The shortest edit from `a` to `b` by the longest common subsequence.
std::vector<DiffLine> EditScript(const std::vector<std::string>& a,
                                 const std::vector<std::string>& b) {
  // common[i][j] is the length of the longest common subsequence of `a` from i on and `b` from j
  // on. The extra row and column stay 0 for an exhausted side, which spares the recurrence any
  // bounds check.
  std::vector<std::vector<std::size_t>> common(a.size() + 1,
                                               std::vector<std::size_t>(b.size() + 1));
  // Filled from the end, because a cell needs its neighbours at i + 1 and j + 1. Testing before
  // the decrement lets the unsigned index reach 0 without wrapping.
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      common[i][j] =
          a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  std::vector<DiffLine> script;
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    // Equal lines are taken at once; otherwise the line goes whose loss keeps the longer common
    // rest. A tie goes to '-', so "x" changed to "y" prints -x before +y. The size tests come
    // first because they guard the indexing after them.
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      script.push_back({' ', a[i++]});
      ++j;
    } else if (i < a.size() && (j == b.size() || common[i + 1][j] >= common[i][j + 1])) {
      script.push_back({'-', a[i++]});
    } else {
      script.push_back({'+', b[j++]});
    }
  }
  return script;
}

}  // namespace

std::string LineDiff(const std::string& expected, const std::string& actual) {
  const std::vector<DiffLine> script = EditScript(SplitLines(expected), SplitLines(actual));
  std::vector<bool> shown(script.size(), false);
  for (std::size_t k = 0; k < script.size(); ++k) {
    if (script[k].mark == ' ') continue;
    // k is unsigned, so the subtraction would wrap for the first entries. A change at k = 5 shows
    // entries 3 to 7, and overlapping ranges merge into one block.
    const std::size_t from = k < kContext ? 0 : k - kContext;
    for (std::size_t c = from; c < script.size() && c <= k + kContext; ++c) shown[c] = true;
  }
  std::string diff;
  std::size_t expectedLine = 1, actualLine = 1;
  // Starts true so that a block at the very first entry gets its heading too.
  bool gap = true;
  for (std::size_t k = 0; k < script.size(); ++k) {
    if (shown[k]) {
      if (gap) {
        diff += "@@ expected line " + std::to_string(expectedLine) + ", actual line " +
                std::to_string(actualLine) + "\n";
      }
      diff += script[k].mark;
      diff += ' ' + script[k].text + "|\n";
    }
    gap = !shown[k];
    // Hidden lines count as well, which keeps the headings' line numbers true to the two texts.
    if (script[k].mark != '+') ++expectedLine;
    if (script[k].mark != '-') ++actualLine;
  }
  return diff;
}

namespace {

std::string ExpectedPath(const std::string& name) {
  return std::string(ZORV_EXPECTED_DIR) + "/" + name + ".txt";
}

::testing::AssertionResult Compared(const std::string& path, const std::string& expected,
                                    const std::string& actual, std::string_view advice) {
  if (expected == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << path << " differs from the run (- expected, + actual, | ends a line):\n"
         << LineDiff(expected, actual) << advice;
}

}  // namespace

::testing::AssertionResult MatchesExpectedFile(const std::string& name, const std::string& actual) {
  const std::string path = ExpectedPath(name);
  if (UpdateRequested()) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << actual;
    // A failed open shows here too, since writing to a failed stream leaves it failed.
    if (!out) return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return ::testing::AssertionFailure() << "no expected output " << path
                                         << " (ZORV_UPDATE_EXPECTED=1 writes it); the run gave:\n"
                                         << actual;
  }
  // With parentheses instead of braces this would declare a function.
  const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return Compared(path, expected, actual,
                  "If the change is intended, rerun with ZORV_UPDATE_EXPECTED=1 and review the file.");
}

::testing::AssertionResult MatchesDerivedExpectation(
    const std::string& name, const std::string& actual,
    const std::function<std::string(const std::string&)>& derive) {
  const std::string path = ExpectedPath(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) return ::testing::AssertionFailure() << "no expected output " << path;
  const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The expected side is derived, not the actual one, so the diff shows the run's text as it came.
  return Compared(path + " (derived)", derive(expected), actual,
                  "The derived text comes from the file; a run never writes it.");
}

}  // namespace zorv::acceptance
