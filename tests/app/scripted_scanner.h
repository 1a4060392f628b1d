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

// Gives each file the finding chosen for its entry name (nothing otherwise)
// and remembers every name it was asked about. `duringScan`, when set, runs in
// the middle of each scan, so a test can change the tree under the walk.
class ScriptedScanner : public FileScanner {
 public:
  void Give(const std::string& entryName, const engine::ScanResult& result) { results_[entryName] = result; }
  // A file with a finding keeps what its open knew of the object read, so
  // that its deletion has it; one that could not be opened has none.
  engine::ScanOutcome ScanFile(RunContext& /*run*/, const walk::OpenedFile& file) override {
    const std::string_view fullName = file.entry.name();
    scanned.emplace_back(fullName);
    if (duringScan) duringScan();
    const auto slash = fullName.find_last_of("/\\");
    const auto found = results_.find(std::string(fullName.substr(slash + 1)));
    if (found == results_.end()) return {};
    return {found->second, file.file != nullptr ? file.file->Scanned() : std::nullopt};
  }
  std::vector<std::string> scanned;
  std::function<void()> duringScan;

 private:
  std::map<std::string, engine::ScanResult> results_;
};

// The findings tests give files most.
inline engine::ScanResult Infected(std::string name) {
  return {engine::Finding::kInfected, std::move(name)};
}
inline engine::ScanResult Suspicious(std::string name) {
  return {engine::Finding::kSuspicious, std::move(name)};
}

}  // namespace zorv::app::testing
