// The built zorvcl on a pseudo-terminal, as a shell with job control runs
// it: in the background, stopped with Ctrl-Z and continued with fg,
// interrupted with Ctrl-C; and the colours and title it shows there.
#include <csignal>
#include <string>
#include <string_view>

#include <poll.h>
#include <termios.h>

#include "child_process.h"
#include "e2e_fixture.h"

namespace zorv::e2e {
namespace {

using platform::testing::Launch;
using platform::testing::PtyChild;
using platform::testing::PtyProgram;

// As many files as the terminal cannot take the progress lines of while
// nobody reads it: the scan is still running when the test acts on it.
constexpr int kManyFiles = 3000;

class TerminalJobTest : public ScannerRun {
 protected:
  void SetUp() override {
    if (!platform::testing::PseudoTerminalsAvailable()) {
      GTEST_SKIP() << "no pseudo-terminal on this machine";
    }
  }
  void WriteManyFiles() const {
    for (int i = 0; i < kManyFiles; ++i) dir.Write("tree/many-" + std::to_string(i) + ".com", "x");
  }
  // Waits until the scan of the many files shows one, in key mode.
  static void WaitForTheScan(PtyChild& child) {
    ASSERT_TRUE(child.ReadUntil("many-")) << child.output();
    ASSERT_TRUE(child.WaitForKeyMode());
  }
  [[nodiscard]] PtyProgram ScanOfTree(std::string outputFile = "") const {
    return {{zorv::testing::ZorvclPath(), dir / "tree"}, dir.path(), std::move(outputFile)};
  }
};

bool InKeyMode(int master) {
  termios mode{};
  return ::tcgetattr(master, &mode) == 0 && (mode.c_lflag & (ICANON | ECHO)) == 0;
}

// The text of the terminal's last line and whether the cursor stands at
// its start, as a terminal shows `output`: a carriage return goes to the
// start, ESC[K clears from the cursor on, other escape sequences show
// nothing.
struct LastLine {
  std::string text;
  bool cursorAtStart = true;
};

LastLine ShownLastLine(const std::string& output) {
  const std::size_t lineStart = output.rfind('\n');
  std::string line;
  std::size_t column = 0;
  for (std::size_t i = lineStart == std::string::npos ? 0 : lineStart + 1; i < output.size(); ++i) {
    const char c = output[i];
    if (c == '\r') {
      column = 0;
    } else if (c == '\x1b' && i + 1 < output.size() && output[i + 1] == ']') {
      i = output.find('\a', i);  // an operating system command ends with the bell
      if (i == std::string::npos) break;
    } else if (c == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < output.size() && (output[end] < '@' || output[end] > '~')) ++end;
      if (end < output.size() && output[end] == 'K') line.resize(column);
      i = end;
    } else if (c != '\a') {
      if (column >= line.size()) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  return {line, column == 0};
}

TEST(ShownLastLine, FollowsCarriageReturnsAndClears) {
  EXPECT_EQ(ShownLastLine("a\r\nname\r").text, "name");
  EXPECT_FALSE(ShownLastLine("a\r\nname").cursorAtStart);
  EXPECT_EQ(ShownLastLine("long name\rshort").text, "shortname");
  EXPECT_EQ(ShownLastLine("name\r\x1b[K\x1b[0m\x1b]0;T\a").text, "");
  EXPECT_TRUE(ShownLastLine("name\r\x1b[K\x1b[0m").cursorAtStart);
}

// A scan in the background neither sets the terminal mode (SIGTTOU) nor
// reads the line typed at the shell (SIGTTIN): either would stop it.
TEST_F(TerminalJobTest, ScanInTheBackgroundFinishesAndWritesItsOutput) {
  dir.Write("tree/odd.vbs", kSuspiciousVbs);
  dir.Write("tree/b.com", "b");
  for (const bool toFile : {true, false}) {
    SCOPED_TRACE(toFile ? "zorvcl DIR > out.txt &" : "zorvcl DIR &");
    PtyChild child(ScanOfTree(toFile ? dir / "out.txt" : ""), Launch::kBackgroundJob, "typed\r");
    ASSERT_EQ(child.NextReport(), "exited 0");
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_FALSE(InKeyMode(child.master()));
    child.ReadToEnd();
    const std::string out = toFile ? dir.Read("out.txt") : child.output();
    EXPECT_TRUE(Holds(out, "odd.vbs")) << out;
    EXPECT_TRUE(Holds(out, " : suspicion VBS.Virus")) << out;
    EXPECT_TRUE(Holds(out, "Scanned files        : 2")) << out;
    // Output that is no terminal carries no escape sequence.
    if (toFile) {
      EXPECT_FALSE(Holds(out, "\x1b")) << out;
    }
  }
}

// With standard output to a file, the question after Esc is in the file
// before the scanner waits for the answer, though it ends no line.
TEST_F(TerminalJobTest, WithOutputToAFileTheCancelQuestionIsWrittenBeforeTheAnswerIsAwaited) {
  dir.Write("tree/a.txt", "a");
  const std::string out = dir / "out.txt";
  // Esc is typed before the scan starts: the first look at the keyboard finds it.
  PtyChild child(ScanOfTree(out), Launch::kForegroundJob, "\x1b");
  const std::string question = "Cancel scan process? (Yes/No): ";
  // A guard against a hang, not a timing: the text is due before the wait.
  for (int step = 0; step < 1000; ++step) {
    if (dir.Exists("out.txt") && Holds(dir.Read("out.txt"), question)) break;
    ::poll(nullptr, 0, 10);
  }
  const std::string shown = dir.Read("out.txt");
  ASSERT_TRUE(shown.ends_with(question)) << shown;
  child.Type("y");
  ASSERT_EQ(child.NextReport(), "exited 3");
  EXPECT_EQ(child.Wait(), 3);
  EXPECT_TRUE(Holds(dir.Read("out.txt"), question + " y")) << dir.Read("out.txt");
}

TEST_F(TerminalJobTest, StopsOnCtrlZAndAfterFgEscAsksWhetherToCancel) {
  WriteManyFiles();
  PtyChild child(ScanOfTree(), Launch::kForegroundJob);
  ASSERT_NO_FATAL_FAILURE(WaitForTheScan(child));
  child.Type("\x1a");  // Ctrl-Z
  // Seen stopped by waitpid(WUNTRACED), with the terminal's own mode back.
  ASSERT_EQ(child.NextReport(), "stopped " + std::to_string(SIGTSTP) + " canonical 1");
  // Before it stopped it reset the colours and showed the saved title.
  EXPECT_TRUE(child.ReadUntil("\x1b[0m\x1b[23;0t")) << child.output();

  child.Foreground();
  ASSERT_TRUE(child.WaitForKeyMode());
  // Esc alone, without an Enter, is read as the key it is.
  child.Type("\x1b");
  ASSERT_TRUE(child.ReadUntil("Cancel scan process? (Yes/No): ")) << child.output();
  child.Type("y");
  ASSERT_EQ(child.NextReport(), "exited 3");
  EXPECT_EQ(child.Wait(), 3);
  EXPECT_FALSE(InKeyMode(child.master()));
}

TEST_F(TerminalJobTest, CtrlCRestoresTheTerminalAndLeavesThePromptAnEmptyLine) {
  WriteManyFiles();
  PtyChild child(ScanOfTree(), Launch::kDirect);
  ASSERT_NO_FATAL_FAILURE(WaitForTheScan(child));
  child.Type("\x03");  // Ctrl-C
  child.ReadToEnd();
  EXPECT_EQ(child.Wait(), 130);
  EXPECT_FALSE(InKeyMode(child.master()));
  std::string_view out = child.output();
  // A line end, when one was needed, comes after the colours and the title.
  if (out.ends_with("\r\n")) out.remove_suffix(2);
  EXPECT_TRUE(out.ends_with("\x1b[0m\x1b[23;0t")) << "no reset of colours and title at the end";
  const LastLine last = ShownLastLine(child.output());
  EXPECT_EQ(last.text, "") << out.substr(out.size() > 200 ? out.size() - 200 : 0);
  EXPECT_TRUE(last.cursorAtStart);
}

// The normal colours are the terminal's own, white is its default in bold,
// the hint is normal-intensity yellow, the banner red; all reset, and the title the
// terminal had shown again, at the end.
TEST_F(TerminalJobTest, OnATerminalShowsTheDefaultColoursAndGivesBackTheTitle) {
  dir.Write("tree/b.com", "b");
  PtyChild child(ScanOfTree(), Launch::kDirect);
  child.ReadToEnd();
  EXPECT_EQ(child.Wait(), 0);
  const std::string& out = child.output();
  EXPECT_TRUE(out.starts_with("\x1b[22;0t\x1b]0;Zorv! ")) << out;
  for (const char* expected : {
           "\x1b[1;39m[Windows 95/98/ME/NT/2000]\x1b[22;39m (console version)\r\n",
           "\x1b[1;39m\x1b[41m\u2588\u2580",  // the banner: white on red
           "\u2588\x1b[49m\r\n",                // the red ends with each line
           "\x1b[22;33m [esc] - cancel scan \r\n",  // after white: the bold ends
       }) {
    EXPECT_TRUE(Holds(out, expected)) << "missing " << expected << " in " << out;
  }
  EXPECT_TRUE(out.ends_with("\x1b[0m\x1b[23;0t")) << out;
  EXPECT_FALSE(Holds(out, "\x1b[40m"));
  EXPECT_FALSE(Holds(out, "\x1b[37m"));
}

}  // namespace
}  // namespace zorv::e2e
