// Names as the host has them: every spelling of a target walks and reports
// the path that exists, and names with terminal controls reach a terminal
// and the report with "?" in their place, one line each. Runs of the built
// zorvcl in the folder that holds the shipped base; the terminal case runs
// it on a pseudo-terminal of a chosen width.
#include <gtest/gtest.h>

#include <filesystem>

#include "child_process.h"
#include "common/ascii_case.h"
#include "e2e_fixture.h"

namespace zorv::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEicarVerdict = " : infected EICAR-Test-File";

// `out` without its colour sequences (ESC "[", digits and ";", "m").
std::string WithoutColours(const std::string& out) {
  std::string text;
  for (std::size_t at = 0; at < out.size(); ++at) {
    if (out.compare(at, 2, "\x1b[") == 0) {
      const std::size_t end = out.find_first_not_of("0123456789;", at + 2);
      if (end != std::string::npos && out[end] == 'm') {
        at = end;
        continue;
      }
    }
    text += out[at];
  }
  return text;
}

class HostNamesTest : public ScannerRun {
 protected:
  void SetUp() override {
    for (const char* file : {"zorv.avb", "zorv.klb"}) {
      fs::copy_file(std::string(ZORV_SHIPPED_BASE_DIR) + "/" + file, dir / file);
    }
  }
  [[nodiscard]] std::string Report() const {
    return dir.Exists("report.txt") ? dir.Read("report.txt") : "";
  }

  const std::string eicar_ = Sample("eicar.com");
};

TEST_F(HostNamesTest, EverySpellingOfTheTargetReportsThePathThatExists) {
  dir.Write("x/Samples/eicar.com", eicar_);
  const std::string real = dir / "x/Samples";
  struct Case {
    std::string target;
    bool namesADrive;
  };
  const Case cases[] = {
      {real, false},
      {dir / "x/samples", false},
      {common::UpperAscii(real), false},
      {"C:" + real, true},
      {"c:" + common::UpperAscii(real) + "/", true},
  };
  for (const Case& c : cases) {
    fs::remove(dir / "report.txt");
    const auto result = Scan({c.target, "/r"});
    EXPECT_EQ(result.exitCode, 0) << c.target;
    const std::string line = real + "/eicar.com" + kEicarVerdict;
    EXPECT_TRUE(Holds(result.out, line + "\n")) << c.target << "\n" << result.out;
    EXPECT_EQ(Count(Report(), " " + line + "\r\n"), 1) << c.target << "\n" << Report();
    EXPECT_EQ(Holds(result.out, "Drive Type : "), c.namesADrive) << c.target;
  }
}

TEST_F(HostNamesTest, ARelativeTargetKeepsItsFolderAsSpelledOnTheHost) {
  dir.Write("Samples/eicar.com", eicar_);
  const auto result = Scan({"samples", "/r"});
  EXPECT_TRUE(Holds(result.out, std::string("Samples/eicar.com") + kEicarVerdict + "\n"))
      << result.out;
  EXPECT_EQ(Count(Report(), std::string(" Samples/eicar.com") + kEicarVerdict + "\r\n"), 1);
}

// Files named with a screen clear, the C1 control CSI in UTF-8 and a line
// feed that would forge a line: on the terminal and in the report each shows
// with "?" in place of its controls, on one line; the scan finds each file by
// its real name (E deletes all three). A name longer than the terminal is
// cut on the progress line and written whole on its verdict line.
TEST_F(HostNamesTest, NamesWithTerminalControlsShowAsQuestionMarksOnATerminal) {
  if (!platform::testing::PseudoTerminalsAvailable()) GTEST_SKIP() << "no pseudo-terminals here";
  const std::string longLeaf = "long-" + std::string(40, 'n') + ".com";
  struct Named {
    std::string real;
    std::string shown;
  };
  const Named names[] = {
      {"esc\x1b[2J\x1b[Hcleared.com", "esc?[2J?[Hcleared.com"},
      {"csi\xc2\x9b" "2Jcleared.com", "csi?2Jcleared.com"},
      {std::string("lf\n ") + dir.path() + "/forged.com : Ok!.com",
       "lf? " + dir.path() + "/forged.com : Ok!.com"},
      {"caf\xc3\xa9.com", "caf\xc3\xa9.com"},
      {longLeaf, longLeaf},
  };
  for (const Named& n : names) dir.Write("ctl/" + n.real, eicar_);

  platform::testing::PtyChild run(
      {{zorv::testing::ZorvclPath(), dir / "ctl", "/r", "/e"}, dir.path(), "", 40},
      platform::testing::Launch::kDirect);
  run.ReadToEnd();
  EXPECT_EQ(run.Wait(), 0);
  const std::string& out = run.output();
  EXPECT_FALSE(Holds(out, "\x1b[2J")) << out;
  EXPECT_FALSE(Holds(out, "\xc2\x9b")) << out;
  const std::string report = Report();
  for (const Named& n : names) {
    const std::string shown = dir / "ctl/" + n.shown;
    EXPECT_TRUE(Holds(WithoutColours(out), "\n" + shown + " : infected file deleted \r\n"))
        << n.shown << "\n" << out;
    EXPECT_EQ(Count(report, " " + shown + kEicarVerdict + "\r\n"), 1) << n.shown;
    EXPECT_EQ(Count(report, " " + shown + " : infected file deleted \r\n"), 1) << n.shown;
    EXPECT_FALSE(dir.Exists("ctl/" + n.real)) << n.shown;
  }
  // Two lines for each file and nothing forged: every report line about the
  // folder starts with its name.
  EXPECT_EQ(Count(report, "\r\n " + dir / "ctl/"), 2 * static_cast<int>(std::size(names)));
  EXPECT_EQ(Count(report, "forged.com"), 2);

  // The long name's progress form is cut to 39 columns, then its verdict
  // line starts again with the whole name.
  const std::string whole = dir / "ctl/" + longLeaf;
  const std::string progress = whole.size() < 55 ? whole : "/.../" + longLeaf;
  EXPECT_TRUE(Holds(out, "\x1b[K" + progress.substr(0, 39) + "\r\x1b[K" + progress + "\x1b["))
      << out;
}

}  // namespace
}  // namespace zorv::e2e
