// The frame on its own, with small rule tables made for each behaviour:
// blocks, case folding, the REM prefix, levels, and failures.
#include "heuristics/script_frame.h"

#include <gtest/gtest.h>

#include "script_file_fixture.h"

namespace zorv::heuristics {
namespace {

constexpr std::size_t kBlock = 10;
constexpr auto kBoth = RuleLevels::kBoth;

class ScriptFrameTest : public ScriptFileTest {
 protected:
  std::string_view Scan(const UpperCasedRules& rules, std::string_view content,
                        HeuristicLevel level = HeuristicLevel::kDefault) {
    return ScanScriptFile(platform_, WriteScript(content), kBlock, rules, level);
  }
};

TEST_F(ScriptFrameTest, MarkersMustShareOneBlock) {
  static constexpr ScriptRule kRules[] = {{{"ab", "cd"}, false, kBoth, "Found"}};
  const UpperCasedRules rules(kRules);
  struct Case {
    std::string content;
    std::string_view expected;
  };
  const Case cases[] = {
      {"", " - Ok"},                                   // empty file: no block at all
      {"cd..ab", "Found"},                             // any order
      {"xxxxxxxxAB" "CDxxxxxxxx", " - Ok"},            // one marker per block
      {"xxxxxxxxxA" "Bcd", " - Ok"},                   // a marker across the boundary
      {"xxxxxxxxxx" "AbxcD", "Found"},                 // second block, any capitals
      {"ab\r\n\tcd", "Found"},                         // line ends are ordinary characters
      {std::string("ab\0cd", 5), "Found"},             // so is NUL
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(Scan(rules, c.content), c.expected);
  }
}

TEST_F(ScriptFrameTest, TheLastBlockHoldsOnlyItsOwnBytes) {
  static constexpr ScriptRule kRules[] = {{{"zz", "q"}, false, kBoth, "Found"}};
  const UpperCasedRules rules(kRules);
  EXPECT_EQ(Scan(rules, "xxxxxxxxzz" "q"), " - Ok");
  EXPECT_EQ(Scan(rules, "xxxxxxxxzz" "qzz"), "Found");
}

TEST_F(ScriptFrameTest, OnlyAsciiLettersIgnoreCase) {
  static constexpr ScriptRule kRules[] = {{{"\xE4x"}, false, kBoth, "Found"}};
  const UpperCasedRules rules(kRules);
  EXPECT_EQ(Scan(rules, "..\xE4X.."), "Found");
  EXPECT_EQ(Scan(rules, "..\xC4X.."), " - Ok");  // 0xC4 is no capital of 0xE4 here
}

TEST_F(ScriptFrameTest, FirstMatchingBlockDecidesThenTableOrder) {
  static constexpr ScriptRule kRules[] = {
      {{"one"}, false, kBoth, "First"},
      {{"two"}, false, kBoth, "Second"},
  };
  const UpperCasedRules rules(kRules);
  EXPECT_EQ(Scan(rules, "two......." "one"), "Second");
  EXPECT_EQ(Scan(rules, "two one"), "First");
}

TEST_F(ScriptFrameTest, RemPrefixIsTheFirstThreeCharactersOfEachBlock) {
  static constexpr ScriptRule kRules[] = {{{"kill"}, true, kBoth, "Found"}};
  const UpperCasedRules rules(kRules);
  struct Case {
    std::string content;
    std::string_view expected;
  };
  const Case cases[] = {
      {"REM kill", " - Ok"},
      {"rEm kill", " - Ok"},
      {"remarkkill", " - Ok"},              // any word that begins with the letters
      {" rem kill", "Found"},               // a blank in front
      {"@rem kill", "Found"},
      {"x\nrem kill", "Found"},             // REM inside the block protects nothing
      {"rem kill.." "kill", "Found"},       // the next block has its own prefix
      {"rem kill.." "rem kill", " - Ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(Scan(rules, c.content), c.expected);
  }
  // A block shorter than three characters has a shorter prefix, never "REM".
  static constexpr ScriptRule kShort[] = {{{"re"}, true, kBoth, "Found"}};
  const UpperCasedRules shortRules(kShort);
  EXPECT_EQ(Scan(shortRules, "re"), "Found");
  EXPECT_EQ(Scan(shortRules, "xxxxxxxxxx" "re"), "Found");
}

TEST_F(ScriptFrameTest, LevelsChooseTheRulesTried) {
  static constexpr ScriptRule kRules[] = {
      {{"a"}, false, RuleLevels::kLevel2Only, "Two"},
      {{"a"}, false, RuleLevels::kLevel1Only, "One"},
  };
  const UpperCasedRules rules(kRules);
  EXPECT_EQ(Scan(rules, "a", HeuristicLevel::kDefault), "One");
  EXPECT_EQ(Scan(rules, "a", HeuristicLevel::kMost), "Two");
}

TEST_F(ScriptFrameTest, RuleWithoutMarkersNeverMatches) {
  static constexpr ScriptRule kRules[] = {{{}, false, kBoth, "Found"}};
  const UpperCasedRules rules(kRules);
  EXPECT_EQ(Scan(rules, "anything"), " - Ok");
}

TEST_F(ScriptFrameTest, FailuresOfTheFile) {
  static constexpr ScriptRule kRules[] = {{{"x"}, false, kBoth, "Found"}};
  const UpperCasedRules rules(kRules);
  const std::string missing = "C:\\missing.bat";
  EXPECT_EQ(ScanScriptFile(platform_, missing, kBlock, rules, HeuristicLevel::kDefault),
            " - I/O error");

  const std::string locked = WriteScript("x");
  faults_.Fail(platform::Operation::kOpen, "script1", memory_error::kAccessDenied);
  EXPECT_EQ(ScanScriptFile(faults_, locked, kBlock, rules, HeuristicLevel::kDefault),
            " - I/O error");

  // A read that fails after the open leaves the file unexamined.
  const std::string unreadable = WriteScript("x");
  faults_.Fail(platform::Operation::kRead, "script2", memory_error::kIoError);
  EXPECT_EQ(ScanScriptFile(faults_, unreadable, kBlock, rules, HeuristicLevel::kDefault),
            " - I/O error");

  // A failing close takes nothing back of what was read.
  const std::string unclosable = WriteScript("x");
  faults_.Fail(platform::Operation::kClose, "script3", memory_error::kIoError);
  EXPECT_EQ(ScanScriptFile(faults_, unclosable, kBlock, rules, HeuristicLevel::kDefault),
            "Found");
}

}  // namespace
}  // namespace zorv::heuristics
