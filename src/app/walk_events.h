// What a run does with a walk's events, in walk order (walk::OrderedWalk):
// a file is opened and scanned here, or comes with the scan a worker made
// ahead, then shown, counted, reported and deleted on request (HandleFile,
// HandleScannedFile); a problem gets its line on the console and in the
// report and is counted as an I/O error.
#pragma once

#include <string_view>

#include "app/run_context.h"
#include "walk/ordered_walk.h"

namespace zorv::app {

class WalkEvents final : public walk::WalkHandler {
 public:
  explicit WalkEvents(RunContext& run) : run_(run) {}

  // A file that passed the file set: handled as HandleFile does, then
  // counted with the size of its entry; a file its open finds gone is left
  // out.
  void HandleFile(platform::WalkedEntry& file, engine::ScanOutcome* scanned) override;
  // Something the walk could not examine: " : I/O name too long " or
  // " : I/O list error (N) " after its name.
  void HandleProblem(std::string_view name, walk::WalkProblem problem, int code) override;

 private:
  void CountFile(const platform::WalkedEntry& file);

  RunContext& run_;
};

}  // namespace zorv::app
