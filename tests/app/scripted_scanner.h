// The file scanner of the front end's tests: verdicts chosen by the test in
// place of the scan engine.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_context.h"

namespace zorv::app::testing {

// Gives each file the verdict chosen for its entry name ("" otherwise) and
// remembers every name it was asked about. `duringScan`, when set, runs in
// the middle of each scan, so a test can change the tree under the walk.
class ScriptedScanner : public FileScanner {
 public:
  void Give(const std::string& entryName, const std::string& verdict) { verdicts_[entryName] = verdict; }
  // A file with a verdict is opened as the engine opens it, so that its
  // deletion has the object it read; one that cannot be opened has none.
  engine::ScanOutcome ScanFile(RunContext& run, platform::WalkedName file) override {
    const std::string_view fullName = file.name;
    scanned.emplace_back(fullName);
    if (duringScan) duringScan();
    const auto slash = fullName.find_last_of("/\\");
    const auto found = verdicts_.find(std::string(fullName.substr(slash + 1)));
    if (found == verdicts_.end()) return {};
    platform::Status status;
    const auto opened = run.platform.OpenInTree(file.name, file.trustedPrefix, &status);
    return {found->second, opened ? opened->Scanned() : std::nullopt};
  }
  std::vector<std::string> scanned;
  std::function<void()> duringScan;

 private:
  std::map<std::string, std::string> verdicts_;
};

}  // namespace zorv::app::testing
