#include "app/walk_events.h"

#include <algorithm>
#include <chrono>

#include "app/file_outcome.h"
#include "app/report.h"
#include "common/spin_wait.h"

namespace zorv::app {
namespace {

// Ends a walk that is to stop, from wherever it is in the tree.
struct WalkStopped {};

// Each side of the ring wakes the other for a batch of events or places, a
// quarter of the ring, rather than for each: a wake costs a system call.
constexpr std::size_t kRingPartsPerWake = 4;
// The longest the handling side waits for a batch before it takes what has
// come.
constexpr auto kLongestWaitForBatch = std::chrono::milliseconds(20);
// The handling side first spins this long for the walk's next event: about
// what the walk takes for a file, so that a walk as fast as the handling
// wakes nobody.
constexpr auto kLongestSpinForEvent = std::chrono::microseconds(50);

}  // namespace

WalkEvents::WalkEvents(RunContext& run)
    : run_(run),
      ring_(run.scanner->FilesAhead()),
      wakeBatch_(std::max<std::size_t>(1, ring_.size() / kRingPartsPerWake)) {}

void WalkEvents::Walk(const std::function<void(WalkEvents&)>& walk) {
  if (ring_.empty()) {
    walk(*this);
    return;
  }
  run_.walkAhead = this;
  walker_ = std::thread([this, &walk] { RunWalk(walk); });
  try {
    HandleEvents();
  } catch (...) {
    // Every end of a run stops the walk and the scans ahead first; an end
    // that did not (an exception of another kind) does it here, before what
    // they use goes.
    Stop();
    run_.scanner->StopAhead();
    throw;
  }
  walker_.join();
  run_.walkAhead = nullptr;
}

void WalkEvents::RunWalk(const std::function<void(WalkEvents&)>& walk) {
  run_.platform.PrepareWorkerThread();
  try {
    walk(*this);
  } catch (const WalkStopped&) {
    // Stopped by the thread that handles the events: nothing more to find.
  }
  walkFinished_ = true;
  const std::lock_guard lock(mutex_);
  eventWaiting_.notify_one();
}

void WalkEvents::Stop() {
  stopping_ = true;
  {
    const std::lock_guard lock(mutex_);
    roomFree_.notify_one();
  }
  if (walker_.joinable()) walker_.join();
  run_.walkAhead = nullptr;
}

WalkEvents::Event& WalkEvents::NextPlace() {
  const std::size_t next = published_.load(std::memory_order_relaxed);
  if (!stopping_ && next - handled_ == ring_.size()) {
    std::unique_lock lock(mutex_);
    walkWaits_ = true;
    roomFree_.wait(lock, [&] { return stopping_ || ring_.size() - (next - handled_) >= wakeBatch_; });
    walkWaits_ = false;
  }
  if (stopping_) throw WalkStopped{};
  // The place after the published events is the walk's until it is
  // published.
  return ring_[next % ring_.size()];
}

void WalkEvents::Publish() {
  const std::size_t published = published_.load(std::memory_order_relaxed) + 1;
  published_ = published;
  if (handlerWaits_ && published - handled_ >= wakeBatch_) {
    const std::lock_guard lock(mutex_);
    eventWaiting_.notify_one();
  }
}

void WalkEvents::File(std::string_view fullName, std::size_t trustedPrefix, std::uint64_t size,
                      bool sizeLater) {
  if (ring_.empty()) {
    HandleFileEvent(fullName, trustedPrefix, size, sizeLater);
    return;
  }
  Event& event = NextPlace();
  event.name.assign(fullName);
  event.trustedPrefix = trustedPrefix;
  event.size = size;
  event.sizeLater = sizeLater;
  event.problem.clear();
  // Handed to the scanner before it is published, so that the scanner has
  // it by the time it is handled.
  run_.scanner->ScanAhead(run_, {event.name, trustedPrefix});
  Publish();
}

void WalkEvents::Problem(std::string_view name, std::string_view problem) {
  if (ring_.empty()) {
    HandleProblem(name, problem);
    return;
  }
  Event& event = NextPlace();
  event.name.assign(name);
  event.problem.assign(problem);
  Publish();
}

void WalkEvents::HandleEvents() {
  for (std::size_t next = 0;; ++next) {
    while (next == published_) {
      if (common::SpinUntil([&] { return next != published_ || walkFinished_; },
                            kLongestSpinForEvent) &&
          next != published_) {
        break;
      }
      if (walkFinished_ && next == published_) return;
      // Woken for a batch of events, or after a while for what there is,
      // so that a slow walk still shows each file soon after finding it.
      std::unique_lock lock(mutex_);
      handlerWaits_ = true;
      eventWaiting_.wait_for(lock, kLongestWaitForBatch,
                             [&] { return published_ - next >= wakeBatch_ || walkFinished_; });
      handlerWaits_ = false;
    }
    // A published place stays this thread's until it is freed below.
    const Event& event = ring_[next % ring_.size()];
    if (event.problem.empty()) {
      HandleFileEvent(event.name, event.trustedPrefix, event.size, event.sizeLater);
    } else {
      HandleProblem(event.name, event.problem);
    }
    handled_ = next + 1;
    if (walkWaits_ && ring_.size() - (published_ - (next + 1)) >= wakeBatch_) {
      const std::lock_guard lock(mutex_);
      roomFree_.notify_one();
    }
  }
}

void WalkEvents::HandleFileEvent(std::string_view fullName, std::size_t trustedPrefix,
                                 std::uint64_t size, bool sizeLater) {
  if (sizeLater && !run_.platform.SizeOfListedFile(fullName, trustedPrefix, &size).ok()) {
    // No regular file any more: left out, as by a listing that looked at
    // it. Its scan is taken all the same, so the scans ahead stay in step.
    static_cast<void>(run_.scanner->ScanFile(run_, {fullName, trustedPrefix}));
    return;
  }
  HandleFile(run_, fullName, trustedPrefix);
  ++run_.stats.filesScanned;
  run_.stats.bytesScanned += static_cast<std::int64_t>(size);
}

void WalkEvents::HandleProblem(std::string_view name, std::string_view problem) {
  platform::Platform& console = run_.platform;
  ++run_.stats.ioErrors;
  const std::string shownName = console.ShownName(name);
  WriteReportLine(run_, NameLine(shownName, problem));
  console.ClearToEndOfLine();
  console.Write(shownName);
  console.SetTextColor(platform::kColorWhite);
  console.Write(problem);
  console.EndLine();
  console.SetTextColor(platform::kColorLightGrey);
}

}  // namespace zorv::app
