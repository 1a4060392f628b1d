// A walk whose events a front end handles in walk order, with the files
// scanned ahead on worker threads when there are some: the walk then runs
// on a thread of its own and puts what it finds into a WalkQueue, whose
// workers open and scan the files, while the front end's thread shows,
// counts, reports and deletes, event by event, in the walk's order.
// Without workers (or threads for them) each event is handled the moment
// the walk finds it, on the front end's thread, so a run goes exactly as a
// walk without a queue.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <thread>

#include "engine/scan_engine.h"
#include "platform/platform.h"
#include "walk/tree_walk.h"
#include "walk/walk_queue.h"

namespace zorv::walk {

// What a front end does with a walk's events, on its own thread, in walk
// order.
class WalkHandler {
 public:
  virtual ~WalkHandler() = default;
  // A file the walk handed on: `scanned` is its outcome when a worker
  // opened and scanned it ahead (its entry then holds what the open found),
  // nullptr when the handler opens and scans it itself.
  virtual void HandleFile(platform::WalkedEntry& file, engine::ScanOutcome* scanned) = 0;
  // A name the walk passed over (WalkSink::Problem).
  virtual void HandleProblem(std::string_view name, WalkProblem problem, int code) = 0;
};

// The workers and files ahead that a process of `descriptorLimit`
// descriptors affords, at most those asked for: each file in flight may
// hold its directory's descriptor and each scan three more, beside what
// the run keeps for itself, so that no open or listing runs short.
struct DescriptorBudget {
  std::size_t workers;
  std::size_t filesAhead;
};
DescriptorBudget BudgetFor(std::size_t descriptorLimit, std::size_t workers, std::size_t filesAhead);

class OrderedWalk final : private WalkSink {
 public:
  // Scans ahead on up to `workers` threads (Process::StartThread), each
  // scanning with `scan`, at most `filesAhead` files waiting, as far as the
  // process's descriptors afford (BudgetFor); 0 or 1 worker, or a system
  // that gives no thread, handles every event as it is found.
  OrderedWalk(platform::Platform& platform, WalkHandler& handler, std::size_t workers,
              std::size_t filesAhead, WorkerScan scan);
  ~OrderedWalk() override;
  OrderedWalk(const OrderedWalk&) = delete;
  OrderedWalk& operator=(const OrderedWalk&) = delete;

  // Walks `path` by `rules` (WalkPath), every event handed to the handler
  // in walk order; returns when all are handled. The walk's thread is
  // joined on every way out, an exception included.
  void Walk(const WalkRules& rules, std::string_view path);
  // Stops a walk running ahead: it ends at its next event, the scans under
  // way are finished and no other is begun, and what was found and not
  // handled is dropped. Called from the handler's thread while it handles
  // an event, by anything that ends the front end's run there.
  void Stop();

 private:
  void File(platform::WalkedEntry& file) override;
  void Problem(std::string_view name, WalkProblem problem, int code) override;
  void BeforeListing() override;
  // The walk's thread: walks, then says that no event follows.
  void RunWalk(const WalkRules& rules, std::string_view path);
  void HandleEvents();

  platform::Platform& platform_;
  WalkHandler& handler_;
  // The events of a walk running ahead, and its scans; nullptr when events
  // are handled as they come.
  std::unique_ptr<WalkQueue> queue_;
  std::thread walker_;
};

}  // namespace zorv::walk
