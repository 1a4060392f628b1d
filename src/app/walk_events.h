// What a walk finds, handled in walk order: the files to scan and the
// problems to show. When the scanner scans ahead, the walk runs on a thread
// of its own and puts what it finds into a walk::WalkQueue, whose workers
// scan the files; this thread shows, counts, reports and deletes, event by
// event, in the walk's order. Otherwise each event is handled the moment the
// walk finds it, on this thread, so the run goes exactly as a walk without
// events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "app/run_context.h"
#include "walk/tree_walk.h"
#include "walk/walk_queue.h"

namespace zorv::app {

class WalkEvents final : public walk::WalkSink {
 public:
  explicit WalkEvents(RunContext& run);
  ~WalkEvents() override;
  WalkEvents(const WalkEvents&) = delete;
  WalkEvents& operator=(const WalkEvents&) = delete;

  [[nodiscard]] RunContext& run() const { return run_; }

  // Runs `walk`, which reports what it finds to File and Problem, and
  // handles every event in walk order; returns when all are handled. The
  // walk's thread is joined on every way out, an exception included.
  void Walk(const std::function<void(WalkEvents&)>& walk);
  // Stops a walk running ahead: it ends at its next event, the scans under
  // way are finished and no other is begun, and what was found and not
  // handled is dropped. Called from this thread by every end of a run
  // (FinishRun, RuntimeError) while it handles an event.
  void Stop();

  // A file that passed the file set: handled as HandleFile does, then
  // counted with the size of its entry; a file its open finds gone is left
  // out. The entry is taken (moved from).
  void File(platform::WalkedEntry& file) override;
  // Something the walk could not examine: its line in the report and on
  // the console, counted as an I/O error.
  void Problem(std::string_view name, walk::WalkProblem problem, int code) override;
  // The walk is about to list a directory, which may take a while: what it
  // found so far is handed over first.
  void BeforeListing() override;

 private:
  // The walk's thread: runs `walk`, then says that no event follows.
  void RunWalk(const std::function<void(WalkEvents&)>& walk);
  void HandleEvents();
  // Handles a file here: opened, scanned and handled by HandleFile.
  void HandleFileHere(platform::WalkedEntry& file);
  // Handles a file a worker scanned, with its outcome.
  void HandleScannedAhead(platform::WalkedEntry& file, engine::ScanOutcome& outcome);
  void CountFile(const platform::WalkedEntry& file);
  void HandleProblem(std::string_view name, std::string_view problem);

  RunContext& run_;
  // The events of a walk running ahead, and its scans; nullptr when events
  // are handled as they come.
  std::unique_ptr<walk::WalkQueue> queue_;
  std::thread walker_;
};

}  // namespace zorv::app
