#include "walk/ordered_walk.h"

#include <algorithm>
#include <utility>

namespace zorv::walk {
namespace {

// Ends a walk that is to stop, from wherever it is in the tree.
struct WalkStopped {};

// The descriptors a run keeps out of the budget of what it holds in
// flight: the standard ones, the base, the report and a folder's lock, and
// the directories of the walk's path from the target down.
constexpr std::size_t kReservedDescriptors = 48;
// What one scan holds at once: the file held, the file read and, for a
// deletion to come, a descriptor of the object read.
constexpr std::size_t kDescriptorsPerScan = 3;

}  // namespace

DescriptorBudget BudgetFor(std::size_t descriptorLimit, std::size_t workers,
                           std::size_t filesAhead) {
  const std::size_t spare =
      descriptorLimit > kReservedDescriptors ? descriptorLimit - kReservedDescriptors : 0;
  // Each worker leaves room for at least one file waiting: every file in
  // flight may hold its directory.
  const std::size_t affordedWorkers = std::min(workers, spare / (kDescriptorsPerScan + 1));
  return {affordedWorkers, std::min(filesAhead, spare - kDescriptorsPerScan * affordedWorkers)};
}

OrderedWalk::OrderedWalk(platform::Platform& platform, WalkHandler& handler, std::size_t workers,
                         std::size_t filesAhead, WorkerScan scan)
    : platform_(platform), handler_(handler) {
  const DescriptorBudget budget = BudgetFor(platform.process().DescriptorLimit(), workers, filesAhead);
  workers = budget.workers;
  filesAhead = budget.filesAhead;
  if (workers < 2) return;
  queue_ = std::make_unique<WalkQueue>(platform, workers, filesAhead, std::move(scan));
  // Without a worker every file is scanned when it is handled.
  if (queue_->workers() == 0) queue_.reset();
}

OrderedWalk::~OrderedWalk() { Stop(); }

void OrderedWalk::Walk(const WalkRules& rules, std::string_view path) {
  // Without a thread for the walk it runs here, and every file is scanned
  // when it is handled.
  if (queue_ &&
      !platform_.process().StartThread([this, &rules, path] { RunWalk(rules, path); }, &walker_)) {
    queue_.reset();
  }
  if (!queue_) {
    WalkPath(platform_, rules, *this, path);
    return;
  }
  try {
    HandleEvents();
  } catch (...) {
    // Every end of a run stops the walk and the scans first; an end that
    // did not (an exception of another kind) does it here, before what
    // they use goes.
    Stop();
    throw;
  }
  walker_.join();
}

void OrderedWalk::RunWalk(const WalkRules& rules, std::string_view path) {
  try {
    WalkPath(platform_, rules, *this, path);
  } catch (const WalkStopped&) {
    // Stopped by the handler's thread: nothing more to find.
  }
  queue_->Finish(queue_->Root());
}

void OrderedWalk::Stop() {
  if (queue_) queue_->Stop();
  if (walker_.joinable()) walker_.join();
}

void OrderedWalk::File(platform::WalkedEntry& file) {
  if (!queue_) {
    handler_.HandleFile(file, nullptr);
    return;
  }
  if (!queue_->PushFile(queue_->Root(), std::move(file))) throw WalkStopped{};
}

void OrderedWalk::Problem(std::string_view name, WalkProblem problem, int code) {
  if (!queue_) {
    handler_.HandleProblem(name, problem, code);
    return;
  }
  if (!queue_->PushProblem(queue_->Root(), name, problem, code)) throw WalkStopped{};
}

void OrderedWalk::BeforeListing() {
  if (queue_ && !queue_->HandOver(queue_->Root())) throw WalkStopped{};
}

void OrderedWalk::HandleEvents() {
  while (WalkEvent* event = queue_->Next()) {
    if (event->IsProblem()) {
      handler_.HandleProblem(event->problemName, *event->problem, event->problemCode);
    } else {
      handler_.HandleFile(event->file, queue_->AwaitScan());
    }
  }
}

}  // namespace zorv::walk
