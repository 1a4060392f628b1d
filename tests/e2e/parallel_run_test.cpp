// The built scanner on one core and on four: started under a CPU affinity
// mask of one core it scans each file when the walk reaches it, under four it
// scans ahead on four workers, as far as its limit of open descriptors
// affords. Over a tree of the shipped samples and many generated files,
// every run gives the same console, error stream, report, exit code and
// files left, whatever the options and the limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace zorv::e2e {
namespace {

namespace fs = std::filesystem;

// The report's date and time stamps and the statistics' elapsed time differ
// from run to run; everything else must not.
std::string WithoutClock(const std::string& text) {
  static const std::regex stamp(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)");
  static const std::regex elapsed(R"(Time                 : \d\d:\d\d:\d\d)");
  return std::regex_replace(std::regex_replace(text, stamp, "<stamp>"), elapsed, "<elapsed>");
}

struct RunOutcome {
  zorv::testing::ProcessResult result;
  std::string report;
  std::vector<std::string> filesLeft;
};

class ParallelRunTest : public ScannerRun {
 protected:
  void SetUp() override {
    for (const char* cores : {"0", "0-3"}) {
      if (zorv::testing::RunProcess({"taskset", "-c", cores, "true"}, dir.path()).exitCode != 0) {
        GTEST_SKIP() << "cannot start a program on CPUs " << cores << " here";
      }
    }
  }

  // A tree in `folder`: the shipped samples in three places (one of them
  // read-only), and generated files of every kind the engine tells apart.
  void MakeTree(const fs::path& folder) {
    const fs::path samples = fs::path(zorv::testing::SourceDir()) / "data" / "samples";
    for (const char* copy : {"a", "b/c", "d"}) {
      fs::create_directories(folder / copy);
      fs::copy(samples, folder / copy, fs::copy_options::recursive);
    }
    fs::permissions(folder / "d" / "eicar.com", fs::perms::owner_read | fs::perms::group_read);
    std::mt19937 random(7);
    const std::vector<std::string> extensions{".txt", ".exe", ".com", ".vbs", ".bat", ".ini", ".dat"};
    for (int f = 0; f < 400; ++f) {
      const fs::path sub = folder / ("g" + std::to_string(f % 9)) / ("h" + std::to_string(f % 4));
      fs::create_directories(sub);
      std::string contents(std::uniform_int_distribution<std::size_t>(0, 40000)(random), '\0');
      for (char& c : contents) c = static_cast<char>(random() % 96 + 32);
      std::ofstream(sub / ("f" + std::to_string(f) + extensions[f % extensions.size()]),
                    std::ios::binary) << contents;
    }
    std::ofstream(folder / "g1" / (std::string(250, 'n') + ".txt")) << "long";
    // Folders of one file each, every other one infected: each file in
    // flight holds a folder of its own.
    for (int f = 0; f < 300; ++f) {
      const fs::path one = folder / "m" / ("m" + std::to_string(f));
      fs::create_directories(one);
      if (f % 2 == 0) {
        fs::copy_file(samples / "eicar.com", one / "x.com");
      } else {
        std::ofstream(one / "x.com") << "clean";
      }
    }
  }

  // Runs on `cores` with `options`, with at most `descriptors` open
  // descriptors when that is not 0.
  RunOutcome RunOn(const char* cores, const std::vector<std::string>& options,
                   int descriptors = 0) {
    // Folders of one length, so that names come out as long in every run.
    const char* run = descriptors != 0 ? "L" : cores[1] == '\0' ? "1" : "4";
    const fs::path folder = fs::path(dir.path()) / (std::string("run") + run);
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* file : {"zorv.avb", "zorv.klb"}) {
      fs::copy_file(fs::path(ZORV_SHIPPED_BASE_DIR) / file, folder / file);
    }
    MakeTree(folder / "tree");
    std::vector<std::string> command{"taskset", "-c", cores, zorv::testing::ZorvclPath(),
                                     (folder / "tree").string(), "/R"};
    if (descriptors != 0) {
      command.insert(command.begin(), {"prlimit", "--nofile=" + std::to_string(descriptors), "--"});
    }
    command.insert(command.end(), options.begin(), options.end());
    RunOutcome outcome;
    outcome.result = zorv::testing::RunProcess(command, folder.string(), "", kTimeout);
    std::ifstream report(folder / "report.txt", std::ios::binary);
    outcome.report.assign(std::istreambuf_iterator<char>(report), std::istreambuf_iterator<char>());
    for (const auto& entry : fs::recursive_directory_iterator(folder / "tree")) {
      outcome.filesLeft.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(outcome.filesLeft.begin(), outcome.filesLeft.end());
    // Paths name the run's own folder; the rest must be the same.
    const std::string own = folder.string();
    for (std::string* text : {&outcome.result.out, &outcome.report}) {
      for (std::size_t at = text->find(own); at != std::string::npos; at = text->find(own, at)) {
        text->replace(at, own.size(), "<run>");
      }
    }
    return outcome;
  }
};

TEST_F(ParallelRunTest, FourWorkersGiveTheBytesOfOneCore) {
  // Keys from a pipe are there at once, so a cancel would come at the
  // program's own file, before the walk: the in-process runs cancel at
  // chosen files.
  const std::vector<std::vector<std::string>> cases = {{}, {"/OK", "/H2"}, {"/E", "/DS"}, {"/EXT", "/OK"}};
  for (const auto& options : cases) {
    SCOPED_TRACE(::testing::PrintToString(options));
    const RunOutcome alone = RunOn("0", options);
    const RunOutcome ahead = RunOn("0-3", options);
    ASSERT_FALSE(alone.result.timedOut);
    ASSERT_FALSE(ahead.result.timedOut);
    EXPECT_EQ(ahead.result.exitCode, alone.result.exitCode);
    EXPECT_EQ(WithoutClock(ahead.result.out), WithoutClock(alone.result.out));
    EXPECT_EQ(ahead.result.err, alone.result.err);
    EXPECT_EQ(WithoutClock(ahead.report), WithoutClock(alone.report));
    EXPECT_EQ(ahead.filesLeft, alone.filesLeft);
    // The run went through the whole tree and found the samples.
    EXPECT_EQ(alone.result.exitCode, 0);
    EXPECT_NE(alone.report.find(" : infected "), std::string::npos);
    EXPECT_NE(alone.result.out.find("Scanned files"), std::string::npos);
    EXPECT_EQ(alone.result.err, "");
  }
}

// Short of descriptors, a run on four cores scans ahead only as far as its
// limit affords (down to one core's run): no file goes without its line.
TEST_F(ParallelRunTest, ALowDescriptorLimitChangesNoByte) {
  const std::vector<std::string> options{"/E", "/OK"};
  const RunOutcome alone = RunOn("0", options);
  ASSERT_FALSE(alone.result.timedOut);
  ASSERT_EQ(alone.result.exitCode, 0);
  for (const int descriptors : {24, 64, 128}) {
    SCOPED_TRACE(::testing::Message() << descriptors << " descriptors");
    const RunOutcome limited = RunOn("0-3", options, descriptors);
    ASSERT_FALSE(limited.result.timedOut);
    EXPECT_EQ(limited.result.exitCode, alone.result.exitCode) << limited.result.err;
    EXPECT_EQ(WithoutClock(limited.result.out), WithoutClock(alone.result.out));
    EXPECT_EQ(WithoutClock(limited.report), WithoutClock(alone.report));
    EXPECT_EQ(limited.filesLeft, alone.filesLeft);
  }
  // The one-file folders' infected files went, the clean ones stayed.
  const auto left = [&](const std::string& file) {
    return std::find(alone.filesLeft.begin(), alone.filesLeft.end(), file) != alone.filesLeft.end();
  };
  EXPECT_FALSE(left("tree/m/m0/x.com"));
  EXPECT_TRUE(left("tree/m/m1/x.com"));
}

}  // namespace
}  // namespace zorv::e2e
