// Expected output kept in the repository, one file per case, and a
// line-by-line diff when a run does not match it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zorv::acceptance {

// Compares `actual` with the file expected/<name>.txt of this folder. A
// mismatch fails with a diff: "-" lines are expected, "+" lines are what the
// run gave, and "|" marks each line's end so that trailing blanks show.
//
// With the environment variable ZORV_UPDATE_EXPECTED=1 the file is written
// with `actual` instead, and the comparison succeeds.
::testing::AssertionResult MatchesExpectedFile(const std::string& name, const std::string& actual);

// Like MatchesExpectedFile against the expected text as `derive` turns it
// into another platform's; such a run never writes the file.
::testing::AssertionResult MatchesDerivedExpectation(
    const std::string& name, const std::string& actual,
    const std::function<std::string(const std::string&)>& derive);

// The diff of two texts, line by line, with two lines of context around
// each change; empty when they are equal.
std::string LineDiff(const std::string& expected, const std::string& actual);

}  // namespace zorv::acceptance
