// One run of the built zorvcl over a fresh copy of the shipped samples. The
// base is built by the built zorvbase from the shipped signature source into
// a folder of its own, which is the run's current directory (the scanner
// reads its base and writes its report there). Its date is set relative to
// the day of the run, so that whether the age warning shows never depends
// on that day.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "folder_snapshot.h"
#include "test_support.h"

namespace zorv::acceptance {

struct ScanOutcome {
  testing::ProcessResult process;
  std::string console;                // normalised, from the loading line on
  std::optional<std::string> report;  // normalised report.txt, when the run wrote one

  // What the expected files hold: the exit code, the console, the report
  // and any standard error output.
  [[nodiscard]] std::string ExpectedText() const;
};

// The scanner program a run starts, and how it names the host's paths.
struct Scanner {
  std::vector<std::string> launcher;  // what starts the program (wine), or nothing
  std::string program;                // the program, as the launcher takes it
  std::string shownProgram;           // the program's own path as it prints it
  // A host path as the program takes it, and the scanned folder as the
  // program shows it.
  std::function<std::string(const std::string&)> nameOf;
  std::function<std::string(const std::string&)> shownFolderOf;
  // Its console output as a Linux run would give it, line ends aside.
  std::function<std::string(const std::string&)> consoleOf;
  // The folder part of a long name it elides on the console, and the
  // placeholder of the normalised text for it.
  std::string elidedFolder = "/.../";
  std::string elidedAs = "<SAMPLES>/";
};

// The built zorvcl of this build.
Scanner LinuxScanner();

class SampleScan {
 public:
  // Copies data/samples and builds the base dated `baseAgeDays` calendar
  // days before today.
  explicit SampleScan(int baseAgeDays = 0);

  // Runs the scanner on `target`, a name inside the samples' folder ("" for
  // the folder itself), with `options` after it and `keys` as standard input
  // (kNoInput: closed).
  ScanOutcome Run(const std::vector<std::string>& options,
                  const std::optional<std::string>& keys = testing::kNoInput,
                  const std::string& target = "", const Scanner& scanner = LinuxScanner()) const;

  [[nodiscard]] const std::string& samplesFolder() const { return samples_.path(); }
  // The base folder as it was before any run.
  [[nodiscard]] const FolderSnapshot& baseBefore() const { return baseBefore_; }
  [[nodiscard]] const std::string& baseFolder() const { return base_.path(); }

 private:
  testing::TempFolder samples_;
  testing::TempFolder base_;
  FolderSnapshot baseBefore_;
};

// The shipped samples: data/samples of the source tree.
std::string ShippedSamplesFolder();
// The verdicts each shipped sample must get: data/samples.md.
std::string ShippedSamplesTablePath();
// The shipped signature source: data/base/zorv.src of the source tree.
std::string ShippedSourcePath();

}  // namespace zorv::acceptance
