// The POSIX backend as a real process sees it: on a pseudo-terminal (raw
// keyboard, escape sequences, restoring the terminal after Ctrl-C and
// termination signals) and on pipes or closed descriptors (plain text, bytes
// as keys, input that ends).
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <termios.h>

#include "child_process.h"
#include "temp_tree.h"
#include "test_support.h"

namespace zorv::platform {
namespace {

using testing::PtyChild;
using testing::RunWithStandardDescriptorsClosed;
using testing::TempTree;

zorv::testing::ProcessResult RunWithPipes(std::vector<std::string> arguments,
                                          std::string_view input) {
  arguments.insert(arguments.begin(), testing::ProbePath());
  return zorv::testing::RunProcess(arguments, "/", std::string(input));
}

// The terminal tests need a pseudo-terminal; without one they say so.
class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::PseudoTerminalsAvailable()) GTEST_SKIP() << "no pseudo-terminal on this machine";
  }
};

tcflag_t LocalFlags(int fd) {
  termios mode{};
  EXPECT_EQ(::tcgetattr(fd, &mode), 0);
  return mode.c_lflag;
}

TEST_F(Terminal, KeepsRawModeForTheRunAndRestoresItAfterCtrlC) {
  TempTree tree;
  tree.File("$zorv$.$$$", "temporary");
  PtyChild child({"wait", (tree / "$zorv$.$$$")});
  ASSERT_TRUE(child.ReadUntil("ready")) << child.output();
  const tcflag_t during = LocalFlags(child.master());
  EXPECT_EQ(during & (ICANON | ECHO), 0u);
  EXPECT_NE(during & ISIG, 0u);  // Ctrl-C still interrupts

  child.Type("\x03");
  EXPECT_EQ(child.Wait(), 130);
  EXPECT_EQ(LocalFlags(child.master()) & (ICANON | ECHO), tcflag_t{ICANON | ECHO});
  EXPECT_FALSE(tree.Exists("$zorv$.$$$"));
}

TEST_F(Terminal, RestoresTheTerminalOnATerminationSignal) {
  TempTree tree;
  tree.File("$zorv$.$$$", "temporary");
  PtyChild child({"wait", (tree / "$zorv$.$$$")});
  ASSERT_TRUE(child.ReadUntil("ready")) << child.output();
  ::kill(child.pid(), SIGTERM);
  EXPECT_EQ(child.Wait(), 143);
  EXPECT_EQ(LocalFlags(child.master()) & (ICANON | ECHO), tcflag_t{ICANON | ECHO});
  EXPECT_FALSE(tree.Exists("$zorv$.$$$"));
}

TEST_F(Terminal, ReadsCursorKeysAsZeroAndCodeAndALoneEscAsEsc) {
  PtyChild child({"keys"});
  ASSERT_TRUE(child.ReadUntil("ready")) << child.output();
  child.Type("\x1b[A");
  ASSERT_TRUE(child.ReadUntil("key 72")) << child.output();
  child.Type("\x1bOP");
  ASSERT_TRUE(child.ReadUntil("key 59")) << child.output();
  // Nothing follows this Esc: it is read as Esc once the short wait is over.
  child.Type("\x1b");
  ASSERT_TRUE(child.ReadUntil("key 27")) << child.output();
  child.Type("\r");
  ASSERT_TRUE(child.ReadUntil("key 13")) << child.output();
  child.Type("q");
  ASSERT_TRUE(child.ReadUntil("key 113")) << child.output();
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_NE(child.output().find("key 0\r\nkey 72\r\nkey 0\r\nkey 59\r\nkey 27\r\nkey 13\r\n"),
            std::string::npos)
      << child.output();
  // Raw mode: nothing typed was echoed.
  EXPECT_EQ(child.output().find("[A"), std::string::npos);
}

TEST_F(Terminal, WritesColoursTitleAndClearAsEscapeSequences) {
  PtyChild child({"console"});
  child.ReadToEnd();
  EXPECT_EQ(child.Wait(), 7);
  const std::string& out = child.output();
  for (const char* expected : {
           "\x1b]0;T\x07",               // title
           "\x1b[97m",                   // 15 white: bright ANSI 7
           "\x1b[41m",                   // background 4: DOS red is ANSI 1
           "\u2588\u2580\u25A0",         // code page 437 blocks and square
           "\x1b[34m",                   // 1: DOS blue is ANSI 4
           "\x1b[K",                     // clear to the end of the line
           "\r\a\r\nopen\r\nerr\r\n",    // the error line starts on a fresh line
       }) {
    EXPECT_NE(out.find(expected), std::string::npos) << "missing " << expected + 1;
  }
  // The colours are reset on the way out.
  EXPECT_TRUE(out.ends_with("\x1b[0m")) << out;
}

TEST(Pipes, CarryPlainTextAndNoEscapeSequences) {
  const auto result = RunWithPipes({"console"}, "");
  EXPECT_EQ(result.exitCode, 7);
  EXPECT_EQ(result.out, "\u2588\u2580\u25A0\r\a\nopen\n");
  EXPECT_EQ(result.err, "err\n");
}

TEST(Pipes, TakeEachByteAsAKeyAndEscOnceTheInputEnds) {
  const auto keys = RunWithPipes({"keys"}, "\x1b[Aq");
  EXPECT_EQ(keys.exitCode, 0);
  EXPECT_EQ(keys.out, "ready\nkey 27\nkey 91\nkey 65\nkey 113\n");

  // The input ends before a "q": every further read gives Esc, so the probe
  // that waits for one key ends instead of hanging.
  const auto ended = RunWithPipes({"wait", "/nonexistent/x"}, "");
  EXPECT_EQ(ended.exitCode, 0);
  EXPECT_EQ(ended.out, "ready\ngot 27\n");
}

TEST(Process, OpensClosedStandardDescriptorsOnDevNull) {
  TempTree tree;
  const std::string report = (tree / "report");
  EXPECT_EQ(RunWithStandardDescriptorsClosed({"standard", report}), 0);
  std::ifstream in(report);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "0 /dev/null\n1 /dev/null\n2 /dev/null\nwaiting 0\nkey 27\n");
}

}  // namespace
}  // namespace zorv::platform
