// Runs of the built zorvcl that share one base folder: they take turns at
// loading through the folder's lock, so every run loads the whole base and
// finds the EICAR test file, however the runs overlap.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace zorv::base {
namespace {

using testing::RunProcess;
using testing::TempFolder;

using Clock = std::chrono::steady_clock;

constexpr int kShippedRecords = 8;
constexpr int kRunTimeoutSeconds = 60;
const std::string kEicarVerdict = "eicar.com : infected EICAR-Test-File";

std::string ReadSourceFile(const std::string& relative) {
  std::ifstream in(testing::SourceDir() + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A record that matches nothing the tests scan, to make a base large.
std::string FillerRecord(int n) {
  return "record verdict=infected kind=dos name=\"Filler" + std::to_string(n) +
         "\" sample1=start offset1=0 length1=24 check1=0x1B2C3D4E lead=4D5A90 sample2=start "
         "offset2=60 length2=4 check2=0x0A1B2C3D\n";
}

// How one run ended: its exit code (-1 when a signal or the timeout ended
// it) and its output.
struct RunOutcome {
  int exitCode = -1;
  std::string out, err;
};

// Whether the child `pid` has not ended yet (it is left to be waited for).
bool Running(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

// The whole base loaded and the test file found, reported as success.
::testing::AssertionResult LoadedWholeBase(const RunOutcome& run, int records) {
  const std::string count = "Virus: " + std::to_string(records) + " ";
  if (run.exitCode == 0 && run.out.find(count) != std::string::npos &&
      run.out.find(kEicarVerdict) != std::string::npos && run.err.empty()) {
    return ::testing::AssertionSuccess();
  }
  std::size_t base = run.out.find("Virus: ");
  if (base == std::string::npos) base = run.out.find("Base not load!");
  const std::string baseLine =
      base == std::string::npos ? "(none)" : run.out.substr(base, run.out.find('\n', base) - base);
  const std::string firstErrorLine = run.err.substr(0, run.err.find('\n'));
  return ::testing::AssertionFailure()
         << "exit " << run.exitCode << ", error output \"" << firstErrorLine << "\", base line \""
         << baseLine << "\"";
}

// The base folder (the runs' current directory) with the shipped base, or
// one with fillers, and a target folder holding the EICAR test file.
class BaseFolderRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    base_.Write("target/eicar.com", ReadSourceFile("data/samples/eicar.com"));
  }

  void BuildBase(int fillers) {
    std::string source = ReadSourceFile("data/base/zorv.src");
    ASSERT_FALSE(source.empty());
    for (int i = 0; i < fillers; ++i) source += FillerRecord(i);
    const std::string sourcePath = logs_.Write("base.src", source);
    const auto built =
        RunProcess({testing::ZorvbasePath(), "build", sourcePath, base_.path()}, logs_.path());
    ASSERT_EQ(built.exitCode, 0) << built.err;
  }

  // Starts zorvcl on the target in the base folder; its output goes to
  // files named after `tag` in the log folder.
  pid_t Start(const std::string& tag) {
    const std::string program = testing::ZorvclPath();
    const std::string target = base_ / "target";
    const std::string out = logs_ / (tag + ".out");
    const std::string err = logs_ / (tag + ".err");
    const pid_t pid = fork();
    if (pid == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (chdir(base_.path().c_str()) != 0 || in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 ||
          dup2(o, 1) < 0 || dup2(e, 2) < 0) {
        _exit(127);
      }
      execl(program.c_str(), program.c_str(), target.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    EXPECT_GT(pid, 0);
    return pid;
  }

  // Waits for the run `pid` started as `tag`, killing it after the timeout.
  RunOutcome Wait(pid_t pid, const std::string& tag) {
    RunOutcome outcome;
    const auto deadline = Clock::now() + std::chrono::seconds(kRunTimeoutSeconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    outcome.out = logs_.Read(tag + ".out");
    outcome.err = logs_.Read(tag + ".err");
    return outcome;
  }

  TempFolder base_;
  TempFolder logs_;
};

// Four runs at once, round after round, bounded in rounds and in time. A
// round in which the runs happen not to overlap proves nothing, but none
// can fail by chance: each run loads alone.
TEST_F(BaseFolderRuns, FourRunsAtOnceEachLoadTheWholeBase) {
  constexpr int kRuns = 4;
  constexpr int kMaxRounds = 300;
  constexpr auto kTimeBound = std::chrono::seconds(10);
  BuildBase(0);
  const auto stop = Clock::now() + kTimeBound;
  int rounds = 0, failed = 0;
  std::map<std::string, int> failures;  // how the failed runs ended, and how often
  for (; rounds < kMaxRounds && Clock::now() < stop; ++rounds) {
    std::vector<pid_t> pids;
    for (int i = 0; i < kRuns; ++i) pids.push_back(Start("run" + std::to_string(i)));
    for (int i = 0; i < kRuns; ++i) {
      const RunOutcome run = Wait(pids[i], "run" + std::to_string(i));
      const ::testing::AssertionResult loaded = LoadedWholeBase(run, kShippedRecords);
      if (!loaded) {
        ++failed;
        ++failures[loaded.message()];
      }
    }
  }
  std::string tally;
  for (const auto& [how, count] : failures) tally += "\n  " + std::to_string(count) + " x " + how;
  EXPECT_EQ(failed, 0) << "of " << rounds * kRuns << " runs in " << rounds << " rounds:" << tally;
  EXPECT_FALSE(base_.Exists("$zorv$.$$$"));
}

// The second run starts while the first loads a large base, once the
// first's temporary file is whole (it is being read back), so the first
// holds the folder's lock: the second waits, and neither cuts the other's
// base short. Without the lock the second removes and replaces that file,
// and the first, done, removes the second's half-written one. When the
// first run is too quick to be caught, the runs merely follow each other,
// which must work just as well.
TEST_F(BaseFolderRuns, ARunStartedWhileAnotherLoadsABigBaseWaitsForIt) {
  constexpr int kFillers = 150000;  // about 15 MB decoded
  constexpr std::uintmax_t kDecodedSize = (kShippedRecords + kFillers) * 98ULL;
  BuildBase(kFillers);
  const std::filesystem::path temporary = base_ / "$zorv$.$$$";
  const pid_t first = Start("first");
  bool caught = false;
  const auto deadline = Clock::now() + std::chrono::seconds(kRunTimeoutSeconds);
  while (!caught && Clock::now() < deadline && Running(first)) {
    std::error_code error;
    caught = std::filesystem::file_size(temporary, error) == kDecodedSize && !error;
    if (!caught) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const pid_t second = Start("second");
  const RunOutcome firstRun = Wait(first, "first");
  const RunOutcome secondRun = Wait(second, "second");
  if (!caught) std::cout << "note: the first run ended before its decoding was caught\n";
  EXPECT_TRUE(LoadedWholeBase(firstRun, kShippedRecords + kFillers));
  EXPECT_TRUE(LoadedWholeBase(secondRun, kShippedRecords + kFillers));
  EXPECT_FALSE(base_.Exists("$zorv$.$$$"));
}

}  // namespace
}  // namespace zorv::base
