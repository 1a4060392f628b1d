// The POSIX backend as a real process sees it: on a pseudo-terminal (raw
// keyboard, escape sequences, restoring the terminal after Ctrl-C and
// termination signals, job control: the background, Ctrl-Z and fg) and on
// pipes or closed descriptors (plain text, bytes as keys, input that ends).
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "child_process.h"
#include "temp_tree.h"
#include "test_support.h"

namespace zorv::platform {
namespace {

using testing::Launch;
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
  ASSERT_TRUE(child.ReadUntil("ready\r\nprogress \r")) << child.output();
  const tcflag_t during = LocalFlags(child.master());
  EXPECT_EQ(during & (ICANON | ECHO), 0u);
  EXPECT_NE(during & ISIG, 0u);  // Ctrl-C still interrupts

  child.Type("\x03");
  EXPECT_EQ(child.Wait(), 130);
  EXPECT_EQ(LocalFlags(child.master()) & (ICANON | ECHO), tcflag_t{ICANON | ECHO});
  EXPECT_FALSE(tree.Exists("$zorv$.$$$"));
  // The line that shows text is ended, though the cursor stands at its
  // start, so the shell's prompt starts on a line of its own.
  child.ReadToEnd();
  EXPECT_TRUE(child.output().ends_with("progress \r\r\n")) << child.output();
}

TEST_F(Terminal, RestoresTheTerminalOnATerminationSignal) {
  TempTree tree;
  tree.File("$zorv$.$$$", "temporary");
  PtyChild child({"wait", (tree / "$zorv$.$$$")});
  ASSERT_TRUE(child.ReadUntil("ready\r\nprogress \r")) << child.output();
  ::kill(child.pid(), SIGTERM);
  EXPECT_EQ(child.Wait(), 143);
  EXPECT_EQ(LocalFlags(child.master()) & (ICANON | ECHO), tcflag_t{ICANON | ECHO});
  EXPECT_FALSE(tree.Exists("$zorv$.$$$"));
  child.ReadToEnd();
  EXPECT_TRUE(child.output().ends_with("progress \r\r\n")) << child.output();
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
  const std::string expected =
      "\x1b[22;0t"             // the terminal's own title saved on its stack
      "\x1b]0;T\x07"           // title
      "\x1b[1;39m"             // 15 white: the default foreground in bold
      "\x1b[41m"               // background 4: DOS red is ANSI 1
      "\u2588\u2580\u25A0"     // code page 437 blocks and square
      "\x1b[22;34m"            // 1: DOS blue is ANSI 4, and the bold ends
      "\x1b[K"                 // clear to the end of the line
      "\r\a\r\n"
      "\x1b[49m"               // background 0 black: the default background
      "\x1b[33m"               // 14 yellow: normal intensity
      "\x1b[1;39m"
      "\x1b[22;39m"            // back to 7 light grey: the default, bold ends
      "open\r\nerr\r\n"        // the error line starts on a fresh line
      "\x1b[0m"                // the colours reset on the way out
      "\x1b[23;0t";            // and the saved title shown again
  EXPECT_EQ(child.output(), expected);
}

TEST(Pipes, CarryPlainTextAndNoEscapeSequences) {
  const auto result = RunWithPipes({"console"}, "");
  EXPECT_EQ(result.exitCode, 7);
  EXPECT_EQ(result.out, "\u2588\u2580\u25A0\r\a\nopen\n");
  EXPECT_EQ(result.err, "err\n");
}

// Console output to a file is held, so the test reads the file the probe
// wrote.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Output held for a standard output that is no terminal is written, once,
// when a termination signal ends the process; the carriage return left on
// the line gets no line end, since the line is no terminal's.
TEST_F(Terminal, WritesHeldOutputOnceWhenASignalEndsTheProcess) {
  TempTree tree;
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    const std::string out = tree / "out.txt";
    PtyChild child(testing::PtyProgram{{testing::ProbePath(), "held"}, "", out}, Launch::kDirect);
    ASSERT_TRUE(child.ReadUntil("ready")) << child.output();
    ::kill(child.pid(), sig);
    EXPECT_EQ(child.Wait(), 128 + sig);
    EXPECT_EQ(FileText(out), "held text\r");
  }
}

// A termination signal ends the process while its console output waits for
// a pipe that nobody reads.
TEST(Pipes, ATerminationSignalEndsAWriteThatWaitsForTheReader) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[0]);
    ::close(ends[1]);
    const std::string probe = testing::ProbePath();
    ::execl(probe.c_str(), probe.c_str(), "flood", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[1]);
  // The pipe is full once less than a page of its capacity is left (the
  // lines do not fill pages exactly); the probe then waits in a write.
  // Guards against a hang, not timings.
  const int full = ::fcntl(ends[0], F_GETPIPE_SZ) - 4096;
  int held = 0;
  for (int step = 0; step < 1000 && held < full; ++step) {
    ::poll(nullptr, 0, 10);
    ASSERT_EQ(::ioctl(ends[0], FIONREAD, &held), 0);
  }
  ASSERT_GE(held, full);
  ::poll(nullptr, 0, 20);  // let the probe's next write start waiting
  ::kill(pid, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  for (int step = 0; step < 500 && ended == 0; ++step) {
    ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == 0) ::poll(nullptr, 0, 10);
  }
  if (ended == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ::close(ends[0]);
  ASSERT_NE(ended, 0) << "the probe did not end on SIGTERM";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
}

// Text held for a standard output shared with standard error goes out
// before the error line, so that the two keep their order.
TEST(Pipes, WriteHeldOutputBeforeAnErrorLine) {
  TempTree tree;
  const std::string out = tree / "both.txt";
  const auto result = zorv::testing::RunProcess(
      {"/bin/sh", "-c", "exec \"$0\" console >\"$1\" 2>&1", testing::ProbePath(), out}, "/", "");
  EXPECT_EQ(result.exitCode, 7);
  EXPECT_EQ(FileText(out), "\u2588\u2580\u25A0\r\a\nopen\nerr\n");
}

TEST(Pipes, TakeEachByteAsAKeyAndEscOnceTheInputEnds) {
  const auto keys = RunWithPipes({"keys"}, "\x1b[Aq");
  EXPECT_EQ(keys.exitCode, 0);
  EXPECT_EQ(keys.out, "ready\nkey 27\nkey 91\nkey 65\nkey 113\n");

  // The input ends before a "q": every further read gives Esc, so the probe
  // that waits for one key ends instead of hanging.
  const auto ended = RunWithPipes({"wait", "/nonexistent/x"}, "");
  EXPECT_EQ(ended.exitCode, 0);
  EXPECT_EQ(ended.out, "ready\nprogress \rgot 27\n");
}

// Job control, with the probe as a job of a session leader that acts as a
// shell (see PtyChild).
using Job = Terminal;

// Esc alone is read as a key at once, without an Enter (the terminal is in
// key mode); then "q" ends the job.
void ExpectEscAtOnceThenQuit(PtyChild& child) {
  child.Type("\x1b");
  ASSERT_TRUE(child.ReadUntil("key 27")) << child.output();
  child.Type("q");
  ASSERT_EQ(child.NextReport(), "exited 0");
  EXPECT_EQ(child.Wait(), 0);
}

TEST_F(Job, InTheBackgroundLeavesTheTerminalAloneAndFinishes) {
  // A line typed at the shell is waiting on the terminal; reading it from
  // the background would stop the probe (SIGTTIN), as setting the mode would
  // (SIGTTOU).
  PtyChild child({"waiting"}, Launch::kBackgroundJob, "typed\r");
  EXPECT_EQ(child.NextReport(), "exited 0");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(LocalFlags(child.master()) & (ICANON | ECHO), tcflag_t{ICANON | ECHO});
  child.ReadToEnd();
  EXPECT_NE(child.output().find("waiting 0\r\n"), std::string::npos) << child.output();
}

TEST_F(Job, TakesKeyModeWhenBroughtToTheForeground) {
  PtyChild child({"keys"}, Launch::kBackgroundJob);
  ASSERT_TRUE(child.ReadUntil("ready")) << child.output();
  EXPECT_EQ(LocalFlags(child.master()) & (ICANON | ECHO), tcflag_t{ICANON | ECHO});
  child.Foreground();
  ASSERT_TRUE(child.WaitForKeyMode());
  ExpectEscAtOnceThenQuit(child);
}

TEST_F(Job, StopsOnCtrlZWithTheTerminalRestoredAndResumesOnFg) {
  PtyChild child({"keys"}, Launch::kForegroundJob);
  ASSERT_TRUE(child.ReadUntil("ready\r\n")) << child.output();
  ASSERT_TRUE(child.WaitForKeyMode());

  child.Type("\x1a");  // Ctrl-Z
  EXPECT_EQ(child.NextReport(), "stopped " + std::to_string(SIGTSTP) + " canonical 1");
  // Before stopping it reset the colours and showed the saved title again.
  ASSERT_TRUE(child.ReadUntil("ready\r\n\x1b[0m\x1b[23;0t")) << child.output();

  const std::size_t stopped = child.output().size();
  child.Foreground();
  // The shell gave the terminal back in its own mode; the probe takes key
  // mode again and saves and sets the title and the colours again.
  ASSERT_TRUE(child.WaitForKeyMode());
  ASSERT_TRUE(child.ReadUntil("\x1b[22;0t\x1b]0;T\x07\x1b[0;1;39m")) << child.output();
  EXPECT_EQ(child.output().find("\x1b[22;0t", stopped), stopped) << child.output();

  ExpectEscAtOnceThenQuit(child);
}

TEST_F(Job, TakesKeyModeAgainAfterAStopItCannotHandle) {
  // SIGSTOP stops it at once, in key mode; the shell then puts its own mode
  // on the terminal, and fg gives it back in that mode.
  PtyChild child({"keys"}, Launch::kForegroundJob);
  ASSERT_TRUE(child.ReadUntil("ready\r\n")) << child.output();
  ASSERT_TRUE(child.WaitForKeyMode());
  child.SignalJob(SIGSTOP);
  ASSERT_EQ(child.NextReport(), "stopped " + std::to_string(SIGSTOP) + " canonical 0");
  child.Foreground();
  ASSERT_TRUE(child.WaitForKeyMode());
  ExpectEscAtOnceThenQuit(child);
}

TEST_F(Terminal, IsReadInKeyModeWhenItIsNotTheControllingOne) {
  // No job control applies to such a terminal: waiting for the foreground
  // would wait for ever.
  PtyChild child({"keys"}, Launch::kOtherSession);
  ASSERT_TRUE(child.ReadUntil("ready")) << child.output();
  ASSERT_TRUE(child.WaitForKeyMode());
  child.Type("q");
  ASSERT_TRUE(child.ReadUntil("key 113")) << child.output();
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(LocalFlags(child.master()) & (ICANON | ECHO), tcflag_t{ICANON | ECHO});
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
