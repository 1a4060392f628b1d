// The rule tables, row by row, against an independent transcription of the
// rules: every marker with its length, the REM column, the levels and the
// name. Markers are written here with ordinary escapes (\" and \\), the
// tables themselves use raw literals, so a slip in either shows.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "heuristics/script_rules.h"

namespace zorv::heuristics {
namespace {

// Compares the VBS, mIRC and batch rule tables with expected rows written out by hand, in the same
// order. One shared function walks a table and its expected rows side by side and checks the
// markers, their lengths, the REM flag, the levels and the name. Order is part of the check,
// because the first matching rule names the detection. Adding, removing or moving a rule therefore
// means changing the expected list in step.
struct ExpectedRule {
  std::vector<std::string_view> markers;
  std::vector<std::size_t> lengths;
  bool notRemBlock;
  RuleLevels levels;
  std::string_view detectionName;
};

constexpr auto kBoth = RuleLevels::kBoth;
// A kLevel2Only rule is tried at kMost and not at kDefault, and a kLevel1Only rule the other way
// round, so raising the level also takes rules away.
constexpr auto kL2 = RuleLevels::kLevel2Only;
constexpr auto kL1 = RuleLevels::kLevel1Only;

void ExpectTable(RuleTable table, const std::vector<ExpectedRule>& expected) {
  // Must stop the comparison on a mismatch: the loop runs over the expected rows and would index
  // past the end of a shorter table.
  ASSERT_EQ(table.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("rule " + std::to_string(i + 1));
    const ScriptRule& rule = table[i];
    const ExpectedRule& want = expected[i];
    // Counts the used marker slots, which end at the first empty one.
    std::size_t count = 0;
    while (count < rule.markers.size() && !rule.markers[count].empty()) ++count;
    // No marker may follow an empty slot. The count above would miss it, and without this check a
    // rule could carry an additional condition that the test never compares.
    for (std::size_t k = count; k < rule.markers.size(); ++k) EXPECT_TRUE(rule.markers[k].empty());
    ASSERT_EQ(count, want.markers.size());
    for (std::size_t k = 0; k < count; ++k) {
      // The comparison respects capitals, although matching ignores the case of ASCII letters.
      // Changing regcreate to RegCreate in a table would alter no verdict but fails here.
      EXPECT_EQ(rule.markers[k], want.markers[k]);
      // The length is a second, separately counted statement of the marker, so the same slip made
      // in both spellings still shows when it adds or drops a character. For example, "file:\\\"
      // with its quotes is 1 + 5 + 3 + 1 = 10. Each expected row needs one length per marker,
      // since both lists are read with the same index.
      EXPECT_EQ(rule.markers[k].size(), want.lengths[k]);
    }
    EXPECT_EQ(rule.notRemBlock, want.notRemBlock);
    EXPECT_EQ(rule.levels, want.levels);
    EXPECT_EQ(rule.detectionName, want.detectionName);
  }
}

TEST(ScriptRulesTest, VbsRulesAreCharacterExact) {
  const std::string_view worm = "I-Worm.VBS.Virus";
  const std::string_view virus = "VBS.Virus";
  // The two worm rules lead the table, so a block that also meets a virus rule gets the worm name.
  // Only the .Copy and .vbs pair is limited to level 2, and no rule here makes an exception for
  // REM.
  ExpectTable(VbsRules, {
      {{"regcreate", "Explorer\\Main\\Start Page"}, {9, 24}, false, kBoth, worm},
      {{".Attachments.Add("}, {17}, false, kBoth, worm},
      {{".GetSpecialFolder(SystemFolder)", "Set"}, {31, 3}, false, kBoth, virus},
      {{".CopyFile", ".ScriptFullName"}, {9, 15}, false, kBoth, virus},
      {{".OpenTextFile", ".ScriptFullName"}, {13, 15}, false, kBoth, virus},
      {{".Copy", ".vbs"}, {5, 4}, false, kL2, virus},
      {{"Options.VirusProtection"}, {23}, false, kBoth, virus},
      {{".RegWrite", "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"}, {9, 46}, false,
       kBoth, virus},
      {{"%windir%", ".vbs"}, {8, 4}, false, kBoth, virus},
      {{"in", "*.vbs"}, {2, 5}, false, kBoth, virus},
      {{"regcreate", "CurrentVersion\\Run\\"}, {9, 19}, false, kBoth, virus},
      {{".RegWrite", "-^CurrentVersion^-^Run^-"}, {9, 24}, false, kBoth, virus},
      {{"\\WINDOWS\\START MENU\\PROGRAMS\\STARTUP\\"}, {37}, false, kBoth, virus},
      {{".AddressEntries.Count"}, {21}, false, kBoth, virus},
      {{".txt.vbs\""}, {9}, false, kBoth, virus},
      {{".txt.shs\""}, {9}, false, kBoth, virus},
      {{"Attachments.Add", ".vbs"}, {15, 4}, false, kBoth, virus},
      {{"\"htm\"", ".CopyFile"}, {5, 9}, false, kBoth, virus},
      {{"opentextfile", "autoexec.bat"}, {12, 12}, false, kBoth, virus},
      {{".application.filesearch", ":\\\""}, {23, 3}, false, kBoth, virus},
      {{"\"file:\\\\\\\"", ".GetParentFolder"}, {10, 16}, false, kBoth, virus},
      {{".RegWrite \"HKEY_LOCAL_MACHINE"}, {29}, false, kBoth, virus},
      {{"wsShell.RegWr"}, {13}, false, kBoth, virus},
      {{"SpecialFolder", "MyDoc"}, {13, 5}, false, kBoth, virus},
  });
}

TEST(ScriptRulesTest, MircRulesAreCharacterExact) {
  const std::string_view worm = "mIRC.Worm";
  // The five rules share dcc, send and the name, so a verdict cannot tell which of them matched.
  // Text with script.ini also contains .ini and is detected by the first rule already; a lost
  // third rule would show only in this comparison.
  ExpectTable(MircRules, {
      {{"dcc", "send", ".ini"}, {3, 4, 4}, false, kBoth, worm},
      {{"dcc", "send", "$script"}, {3, 4, 7}, false, kBoth, worm},
      {{"dcc", "send", "script.ini"}, {3, 4, 10}, false, kBoth, worm},
      {{"dcc", "send", "\\windows\\"}, {3, 4, 9}, false, kBoth, worm},
      {{"dcc", "send", "c:\\"}, {3, 4, 3}, false, kBoth, worm},
  });
}

TEST(ScriptRulesTest, BatchRulesAreCharacterExact) {
  const std::string_view trojan = "BAT.Trojan";
  const std::string_view virus = "BAT.Virus";
  // The trojan rules precede the virus rules, so a block that meets both kinds is called a trojan.
  // The two adjacent "deltree " rules complement each other: kL2 needs that marker alone, kL1 also
  // needs windows\. The ARJ rule comes last, so its special name appears only when nothing earlier
  // matches: "arj x %0.bat" already meets the %0.bat rule and is answered with plain BAT.Virus.
  ExpectTable(BatchRules, {
      {{"format ", "a:", "b:"}, {7, 2, 2}, true, kBoth, trojan},
      {{"echo y", "format "}, {6, 7}, false, kBoth, trojan},
      {{"format", " c:", "autoexec"}, {6, 3, 8}, false, kBoth, trojan},
      {{"deltree", "progra~"}, {7, 7}, false, kBoth, trojan},
      {{"deltree "}, {8}, true, kL2, trojan},
      {{"deltree ", "windows\\"}, {8, 8}, true, kL1, trojan},
      {{"del ", "*.*", "\\windows\\"}, {4, 3, 9}, true, kBoth, trojan},
      {{"type %0", ">"}, {7, 1}, false, kBoth, virus},
      {{".bat+%0"}, {7}, false, kBoth, virus},
      {{"call %0"}, {7}, false, kL2, virus},
      {{"in (*.bat)"}, {10}, false, kBoth, virus},
      {{"in ", "*.bat)"}, {3, 6}, false, kBoth, virus},
      {{"in", "*.b*)"}, {2, 5}, false, kBoth, virus},
      {{"in", "*.ba*)"}, {2, 6}, false, kBoth, virus},
      {{"in", "*.e*)"}, {2, 5}, false, kBoth, virus},
      {{"in", "*.c*)"}, {2, 5}, false, kBoth, virus},
      {{"set ", "%0"}, {4, 2}, false, kBoth, virus},
      {{"for ", "in (*.", "call %0"}, {4, 6, 7}, false, kBoth, virus},
      {{"copy", "\\Startup"}, {4, 8}, false, kBoth, virus},
      {{"copy", "%0", ">"}, {4, 2, 1}, false, kBoth, virus},
      {{"copy ", "%0", "\\%0"}, {5, 2, 3}, false, kBoth, virus},
      {{"%0.bat+%0"}, {9}, false, kBoth, virus},
      {{"copy virus.bat"}, {14}, false, kBoth, virus},
      {{"virus.bat"}, {9}, false, kBoth, virus},
      {{"type ", ">", "c:\\autoexec.bat"}, {5, 1, 15}, false, kBoth, virus},
      {{"%0.bat"}, {6}, false, kBoth, virus},
      {{"%0=="}, {4}, false, kBoth, virus},
      {{"%0>>"}, {4}, false, kBoth, virus},
      {{"arj x %0"}, {8}, false, kBoth, "BAT.Virus (ARJ implemented)"},
  });
}

}  // namespace
}  // namespace zorv::heuristics
