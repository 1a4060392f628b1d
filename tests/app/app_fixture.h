// In-process runs of the scanner over the test platform: drive C: and the
// current directory are a temporary folder, the console and keyboard are
// scripted, and files get the verdicts a test chooses.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/report.h"
#include "app/run_context.h"
#include "app/run_end.h"
#include "app/run_scanner.h"
#include "common/ascii_case.h"
#include "platform/fault_platform.h"
#include "platform/test_platform.h"
#include "test_support.h"

namespace zorv::app::testing {

// Gives each file the verdict chosen for its entry name ("" otherwise) and
// remembers every name it was asked about. `duringScan`, when set, runs in
// the middle of each scan, so a test can change the tree under the walk.
class ScriptedScanner : public FileScanner {
 public:
  void Give(const std::string& entryName, const std::string& verdict) { verdicts_[entryName] = verdict; }
  std::string ScanFile(RunContext&, std::string_view fullName) override {
    scanned.emplace_back(fullName);
    if (duringScan) duringScan();
    const auto slash = fullName.find_last_of("/\\");
    const auto found = verdicts_.find(std::string(fullName.substr(slash + 1)));
    return found == verdicts_.end() ? "" : found->second;
  }
  std::vector<std::string> scanned;
  std::function<void()> duringScan;

 private:
  std::map<std::string, std::string> verdicts_;
};

// Enters a folder for the lifetime of the object: the report and the base
// are relative names.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& path) : previous_(getcwd(nullptr, 0)) {
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  ~CurrentDirectory() {
    EXPECT_EQ(chdir(previous_), 0);
    free(previous_);
  }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  char* previous_;
};

class AppTest : public ::testing::Test {
 protected:
  AppTest() { platform.SetNow({2000, 12, 21, 9, 5, 3, 0}); }

  // Runs the scanner with these arguments after the program's own path and
  // returns its exit code.
  int Run(const std::vector<std::string>& arguments) { return RunOver(platform, arguments); }
  int RunOver(platform::Platform& over, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{kProgram};
    all.insert(all.end(), arguments.begin(), arguments.end());
    platform.SetArguments(all);
    return platform::RunToExit([&] { RunScanner(over, {scanner, loader}); });
  }

  // The name the walk gives a file below the folder when the folder is the
  // target: the target upper-cased, the entry names as they are.
  [[nodiscard]] std::string Walked(const std::string& relative) const {
    return common::UpperAscii(dir.path()) + "/" + relative;
  }
  [[nodiscard]] std::string Report() const { return dir.Read("report.txt"); }

  static constexpr const char* kProgram = "C:\\ZORVCL.EXE";

  zorv::testing::TempFolder dir;
  CurrentDirectory inside{dir.path()};
  platform::TestPlatform platform{dir.path()};
  ScriptedScanner scanner;
  // No base file: what the loader leaves when it finds none.
  std::function<void(RunContext&)> loader = [](RunContext& run) { run.recordCount = -1; };
};

// A run context of the test's own over the test platform behind a fault
// injector, for tests of single operations of a run.
class OperationTest : public AppTest {
 protected:
  OperationTest() { run.scanner = &scanner; }
  // Switches the report on and opens it, as a run with "R" does.
  void StartReport() {
    run.options.report = true;
    OpenReport(run);
  }

  platform::FaultPlatform faults{platform};
  RunContext run{faults};
};

// True when `text` holds `first` and, after it, `second`.
inline bool InOrder(const std::string& text, const std::string& first, const std::string& second) {
  const auto a = text.find(first);
  return a != std::string::npos && text.find(second, a + first.size()) != std::string::npos;
}

}  // namespace zorv::app::testing
