// Whole runs of the built scanner over a tree of infected, suspicious and
// clean files, with a base that the built base tool makes from records
// computed here: the verdict lines, the report, the counts and the deletions.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "file_images.h"
#include "record_builder.h"
#include "test_support.h"

namespace zorv::engine {
namespace {

using base::SampleSelector;
using base::VirusRecord;

// One "record" line of the base tool's source format.
std::string RecordLine(const VirusRecord& r) {
  std::string lead;
  char hex[16];
  for (std::size_t i = 1; i < r.leadBytes.size(); ++i) {
    std::snprintf(hex, sizeof hex, "%02X", r.leadBytes[i]);
    lead += hex;
  }
  char line[512];
  std::snprintf(line, sizeof line,
                "record verdict=%u kind=%u name=\"%.*s\" sample1=%u offset1=%u length1=%u "
                "check1=0x%08X lead=%s sample2=%u offset2=%u length2=%u check2=0x%08X\n",
                r.verdict, r.kind, static_cast<int>(r.name.length), r.name.text.data(), r.sample1,
                r.offset1, r.length1, r.check1, lead.c_str(), r.sample2, r.offset2, r.length2,
                r.check2);
  return line;
}

std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(ZORV_ENGINE_FIXTURES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ScanRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string vbsKnown = "' known script\r\nfso.CopyFile WScript.ScriptFullName, x\r\n";
    const Sample dropperStart = testing::SampleOf(dropper_);
    const Sample vbsStart = testing::SampleOf(vbsKnown);
    // tiny32.exe enters at file offset 0x40A (pe_fixture_test reads it from
    // the headers): "mov eax, 40; ret", then padding.
    const Sample peEntry = testing::EntrySampleOf(pe_, 0x40A);
    const VirusRecord plain = testing::RecordMatching(dropperStart, FileKind::Plain,
                                                      SampleSelector::kStart, 100, 40, 1000, 16,
                                                      "Test.Plain");
    VirusRecord pe = testing::RecordMatching(peEntry, FileKind::PeExecutable, SampleSelector::kEntry,
                                             0, 6, 6, 4, "Test.Pe");
    pe.verdict = base::kSuspicionVerdict;
    const VirusRecord vbs = testing::RecordMatching(vbsStart, FileKind::VbsScript,
                                                    SampleSelector::kStart, 0, 16, 20, 8, "Test.Vbs");
    const std::string source = "update-text \"Test\"\nupdate-tag \"1.0\"\ndate 2026-12-01\n" +
                               RecordLine(plain) + RecordLine(pe) + RecordLine(vbs);
    dir_.Write("base.src", source);
    const auto built = zorv::testing::RunProcess(
        {zorv::testing::ZorvbasePath(), "build", dir_ / "base.src", dir_.path()}, dir_.path());
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;

    dir_.Write("tree/a/dropper.txt", dropper_);
    dir_.Write("tree/a/tiny32.exe", pe_);
    dir_.Write("tree/b/known.vbs", vbsKnown);
    dir_.Write("tree/b/worm.vbs", "' x\r\n.RegWrite \\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\r\n");
    std::string com = testing::Patterned(9000, 4);
    com.replace(8500, 5, "*.COM");
    dir_.Write("tree/b/com.dat", com);
    dir_.Write("tree/clean.txt", "nothing to see\r\n");
    dir_.Write("tree/clean.exe", testing::DosImage(3000, 0x10, 0, 2));
  }

  zorv::testing::ProcessResult Scan(const std::vector<std::string>& options) {
    std::vector<std::string> command{zorv::testing::ZorvclPath(), dir_ / "tree"};
    command.insert(command.end(), options.begin(), options.end());
    return zorv::testing::RunProcess(command, dir_.path(), "", std::chrono::seconds(60));
  }
  // The name the walk gives a file below the target.
  std::string Walked(const std::string& relative) const {
    return dir_ / "tree" + "/" + relative;
  }

  zorv::testing::TempFolder dir_;
  const std::string dropper_ = testing::Patterned(3000, 3);
  const std::string pe_ = ReadFixture("tiny32.exe");
};

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(ScanRunTest, VerdictsReportCountsAndDeletion) {
  const auto run = Scan({"r", "e"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string report = dir_.Read("report.txt");
  const struct {
    std::string file;
    std::string verdict;
  } verdicts[] = {
      {"a/dropper.txt", " : infected Test.Plain"},
      {"a/tiny32.exe", " : suspicion Test.Pe"},
      {"b/known.vbs", " : infected Test.Vbs"},
      {"b/worm.vbs", " : suspicion VBS.Virus"},
      {"b/com.dat", "  : suspicion COM.Virus"},
  };
  for (const auto& v : verdicts) {
    SCOPED_TRACE(v.file);
    EXPECT_TRUE(Holds(run.out, Walked(v.file) + v.verdict)) << run.out;
    EXPECT_TRUE(Holds(report, " " + Walked(v.file) + v.verdict + "\r\n")) << report;
  }
  EXPECT_TRUE(Holds(run.out, "Virus: 3 ")) << run.out;
  EXPECT_TRUE(Holds(run.out, "Infected files       : 2")) << run.out;
  EXPECT_TRUE(Holds(run.out, "Suspicious files     : 3")) << run.out;
  EXPECT_FALSE(Holds(report, "clean"));

  // "E" deletes the infected files only.
  EXPECT_FALSE(dir_.Exists("tree/a/dropper.txt"));
  EXPECT_FALSE(dir_.Exists("tree/b/known.vbs"));
  for (const char* kept : {"tree/a/tiny32.exe", "tree/b/worm.vbs", "tree/b/com.dat",
                           "tree/clean.txt", "tree/clean.exe"}) {
    EXPECT_TRUE(dir_.Exists(kept)) << kept;
  }

  // "DS" then deletes the suspicious ones; the clean files stay.
  ASSERT_EQ(Scan({"ds"}).exitCode, 0);
  EXPECT_FALSE(dir_.Exists("tree/a/tiny32.exe"));
  EXPECT_FALSE(dir_.Exists("tree/b/worm.vbs"));
  EXPECT_FALSE(dir_.Exists("tree/b/com.dat"));
  EXPECT_TRUE(dir_.Exists("tree/clean.txt"));
  EXPECT_TRUE(dir_.Exists("tree/clean.exe"));
}

TEST_F(ScanRunTest, ExecutablesOnlySkipsWhatIsNotInTheFileSet) {
  // With "EXT" only .EXE of these (and none of .txt, .dat) passes the file set;
  // the VBS files pass too, by their extension.
  const auto run = Scan({"ext"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Holds(run.out, Walked("a/tiny32.exe") + " : suspicion Test.Pe"));
  EXPECT_TRUE(Holds(run.out, Walked("b/known.vbs") + " : infected Test.Vbs"));
  EXPECT_FALSE(Holds(run.out, "dropper.txt"));
  EXPECT_FALSE(Holds(run.out, "COM.Virus"));
  EXPECT_TRUE(Holds(run.out, "Scanned files        : 4")) << run.out;
}

}  // namespace
}  // namespace zorv::engine
