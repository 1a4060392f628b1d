#include "platform/name_rules.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zorv::platform {
namespace {

struct WildcardCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(MatchesWildcard, FollowsTheReferencePlatformsRules) {
  const WildcardCase cases[] = {
      // "*.*" is every name, also one without a dot.
      {"*.*", "readme", true},
      {"*.*", "a.b.c", true},
      {"*.*", ".hidden", true},
      {"*.*", ".", true},
      {"*", "anything.at.all", true},
      // "*." is the names without a dot.
      {"*.", "readme", true},
      {"*.", "read.me", false},
      // A trailing ".*" also matches the name without extension.
      {"READ.*", "read", true},
      {"READ.*", "read.me", true},
      {"READ.*", "reader", false},
      // Case does not matter, on either side.
      {"*.COM", "virus.com", true},
      {"*.com", "VIRUS.COM", true},
      {"*.COM", "virus.exe", false},
      {"*.COM", "virus.com.txt", false},
      // "?" is exactly one character.
      {"A?C", "abc", true},
      {"A?C", "ac", false},
      {"A?C", "abbc", false},
      {"??", "ab", true},
      // "*" may match nothing, and several stars backtrack correctly.
      {"a*b*c", "abc", true},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},
      {"*a", "banana", true},
      {"x*", "", false},
      // Only ASCII letters fold: other bytes compare as they are.
      {"\xc3\xa9*", "\xc3\xa9t\xc3\xa9", true},
      {"\xc3\x89*", "\xc3\xa9t\xc3\xa9", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches)
        << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
  }
}

TEST(MatchesWildcard, ManyStarsDoNotTakeExponentialTime) {
  // Would take hours with naive recursion; finishing at all is the test.
  EXPECT_FALSE(MatchesWildcard("*a*a*a*a*a*a*a*a*a*a*a*a*b", std::string(200, 'a')));
}

TEST(EntryNameLess, SortsUpperCasedBytesThenRawBytes) {
  std::vector<std::string> names = {"b", "_x", "a", "Z", "B", "A", "\xc3\xa9", "a1", "A1"};
  std::sort(names.begin(), names.end(), EntryNameLess);
  // Upper-cased, "_" (0x5F) sorts after "Z" (0x5A) and before bytes above
  // 0x7F; equal names upper-cased keep the raw order ("A" before "a").
  const std::vector<std::string> expected = {"A", "a", "A1", "a1", "B", "b", "Z", "_x", "\xc3\xa9"};
  EXPECT_EQ(names, expected);
}

TEST(EntryNameLess, IsAStrictOrder) {
  EXPECT_FALSE(EntryNameLess("same", "same"));
  EXPECT_TRUE(EntryNameLess("ab", "abc"));
  EXPECT_FALSE(EntryNameLess("abc", "ab"));
  EXPECT_TRUE(EntryNameLess("ABC", "abc"));
  EXPECT_FALSE(EntryNameLess("abc", "ABC"));
}

}  // namespace
}  // namespace zorv::platform
