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
    return ScanThrough(platform_, WriteScript(content), rules, level);
  }
  static std::string_view ScanThrough(platform::Platform& platform, const std::string& name,
                                      const UpperCasedRules& rules,
                                      HeuristicLevel level = HeuristicLevel::kDefault) {
    return OpenAndRead(platform, name,
                       [&](platform::File& file) { return ScanScriptFile(file, kBlock, rules, level); });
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

TEST_F(ScriptFrameTest, BlocksStayAlignedAcrossLongFiles) {
  static constexpr ScriptRule kRules[] = {{{"hit"}, false, kBoth, "Found"}};
  const UpperCasedRules rules(kRules);
  struct Case {
    std::size_t at;
    std::string_view expected;
  };
  // Blocks start at multiples of 10 however many of them one read takes.
  const Case cases[] = {
      {65520, "Found"}, {65528, " - Ok"}, {65530, "Found"}, {131058, " - Ok"},
      {131060, "Found"}, {199997, "Found"},  // the last block, "hit" at its end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    std::string content(200000, '.');
    content.replace(c.at, 3, "hit");
    EXPECT_EQ(Scan(rules, content), c.expected);
  }
}

// A read that fails part-way: the whole blocks delivered before the failure
// are tested first, so the answer is the one reading block by block gives
// for the bytes that came before the failure: the detection when the
// marker's block came whole, the I/O error otherwise.
TEST_F(ScriptFrameTest, AFailingReadStillHasTheBlocksBeforeItTested) {
  static constexpr ScriptRule kRules[] = {{{"hit"}, false, kBoth, "Found"}};
  const UpperCasedRules rules(kRules);
  faults_.LimitReads(25);  // two and a half blocks per read
  struct Case {
    std::size_t markerBlock;
    int readsBefore;  // the reads that succeed, 25 bytes each, before one fails
    std::string_view expected;
  };
  const Case cases[] = {
      {0, 0, " - I/O error"}, {0, 1, "Found"},        {1, 1, "Found"},
      {2, 1, " - I/O error"},  // half of block 2 came before the failure
      {2, 2, "Found"},        {4, 2, "Found"},        {5, 2, " - I/O error"},
      {9, 3, " - I/O error"}, {7, 3, " - I/O error"}, {6, 3, "Found"},
      {9, 4, "Found"},  // the whole file came: nothing is read past its end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "marker in block " << c.markerBlock << ", "
                                      << c.readsBefore << " reads before the failure");
    std::string content(100, '.');  // ten blocks
    content.replace(c.markerBlock * kBlock + 4, 3, "hit");
    const std::string name = WriteScript(content);
    faults_.ClearFaults();
    faults_.FailAfter(platform::Operation::kRead, c.readsBefore, memory_error::kIoError, name);
    EXPECT_EQ(ScanThrough(faults_, name, rules), c.expected);
  }
  // Without a failure the short reads change nothing.
  faults_.ClearFaults();
  std::string content(100, '.');
  content.replace(94, 3, "hit");
  EXPECT_EQ(ScanThrough(faults_, WriteScript(content), rules), "Found");
}

TEST_F(ScriptFrameTest, FailuresOfTheFile) {
  static constexpr ScriptRule kRules[] = {{{"x"}, false, kBoth, "Found"}};
  const UpperCasedRules rules(kRules);
  // A read that fails leaves the file unexamined.
  const std::string unreadable = WriteScript("x");
  faults_.Fail(platform::Operation::kRead, "script1", memory_error::kIoError);
  EXPECT_EQ(ScanThrough(faults_, unreadable, rules), " - I/O error");
}

// The frame reads the file from its start whatever reader had it before:
// the scan's classification reads the same open file first.
TEST_F(ScriptFrameTest, ReadsFromTheStartWhereverTheFileWasLeft) {
  static constexpr ScriptRule kRules[] = {{{"hit"}, false, kBoth, "Found"}};
  const UpperCasedRules rules(kRules);
  const std::string name = WriteScript("hit" + std::string(30, '.'));
  EXPECT_EQ(OpenAndRead(platform_, name,
                        [&](platform::File& file) {
                          char skipped[20];
                          std::size_t got = 0;
                          static_cast<void>(file.Read(skipped, sizeof skipped, &got));
                          return ScanScriptFile(file, kBlock, rules, HeuristicLevel::kDefault);
                        }),
            "Found");
}

}  // namespace
}  // namespace zorv::heuristics
