#include "platform/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zorv::platform {
namespace {

struct SplitCase {
  const char* line;
  std::vector<std::string> arguments;
};

TEST(SplitCommandLine, BlanksSeparateAndQuotesGroup) {
  const SplitCase cases[] = {
      {"ZORVCL.EXE C: /r", {"ZORVCL.EXE", "C:", "/r"}},
      // Runs of blanks and control characters are one separator.
      {"  a \t\tb\r\n c  ", {"a", "b", "c"}},
      {"a\x01" "b\x1f" "c", {"a", "b", "c"}},
      // Quotes group blanks into the argument and are dropped, wherever they stand.
      {"\"C:\\Program Files\\x.exe\" \"my dir\\*.com\"",
       {"C:\\Program Files\\x.exe", "my dir\\*.com"}},
      {"pre\"fix mid\"dle", {"prefix middle"}},
      {"\"a\"\"b\"", {"ab"}},
      // An empty pair gives no argument; a quoted blank is one.
      {"a \"\" b", {"a", "b"}},
      {"\"\"", {}},
      {"\" \"", {" "}},
      // An unclosed quote runs to the end.
      {"a \"b c", {"a", "b c"}},
      // Bytes above 0x7f are characters, not separators.
      {"\x80\xff \xe9t\xe9", {"\x80\xff", "\xe9t\xe9"}},
      {"", {}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << "line: " << c.line;
  }
}

TEST(SplitCommandLine, KeepsALongArgumentWhole) {
  const std::string target(300, 'x');
  EXPECT_EQ(SplitCommandLine("prog " + target), (std::vector<std::string>{"prog", target}));
}

}  // namespace
}  // namespace zorv::platform
