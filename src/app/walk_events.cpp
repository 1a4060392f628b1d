#include "app/walk_events.h"

#include "app/file_outcome.h"
#include "app/report.h"

namespace zorv::app {
namespace {

// Ends a walk that is to stop, from wherever it is in the tree.
struct WalkStopped {};

}  // namespace

WalkEvents::WalkEvents(RunContext& run) : run_(run) {
  FileScanner& scanner = *run.scanner;
  if (scanner.Workers() < 2) return;
  queue_ = std::make_unique<walk::WalkQueue>(run.platform, scanner.Workers(), scanner.FilesAhead(),
                                             scanner.WorkerScanFunction());
  // Without a worker every file is scanned when it is handled.
  if (queue_->workers() == 0) queue_.reset();
}

WalkEvents::~WalkEvents() = default;

void WalkEvents::Walk(const std::function<void(WalkEvents&)>& walk) {
  // Without a thread for the walk it runs here, and every file is scanned
  // when it is handled.
  if (queue_ && !run_.platform.process().StartThread([this, &walk] { RunWalk(walk); }, &walker_)) {
    queue_.reset();
  }
  if (!queue_) {
    walk(*this);
    return;
  }
  run_.walkAhead = this;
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
  run_.walkAhead = nullptr;
}

void WalkEvents::RunWalk(const std::function<void(WalkEvents&)>& walk) {
  try {
    walk(*this);
  } catch (const WalkStopped&) {
    // Stopped by the thread that handles the events: nothing more to find.
  }
  queue_->Finish();
}

void WalkEvents::Stop() {
  if (queue_) queue_->Stop();
  if (walker_.joinable()) walker_.join();
  run_.walkAhead = nullptr;
}

void WalkEvents::File(platform::WalkedEntry& file) {
  if (!queue_) {
    HandleFileHere(file);
    return;
  }
  if (!queue_->PushFile(std::move(file))) throw WalkStopped{};
}

void WalkEvents::Problem(std::string_view name, walk::WalkProblem problem, int code) {
  const std::string text = problem == walk::WalkProblem::kNameTooLong
                               ? std::string(" : I/O name too long ")
                               : " : I/O list error (" + std::to_string(code) + ") ";
  if (!queue_) {
    HandleProblem(name, text);
    return;
  }
  if (!queue_->PushProblem(name, text)) throw WalkStopped{};
}

void WalkEvents::BeforeListing() {
  if (queue_ && !queue_->HandOver()) throw WalkStopped{};
}

void WalkEvents::HandleEvents() {
  while (walk::WalkEvent* event = queue_->Next()) {
    if (event->IsProblem()) {
      HandleProblem(event->problemName, event->problem);
    } else if (engine::ScanOutcome* outcome = queue_->AwaitScan()) {
      HandleScannedAhead(event->file, *outcome);
    } else {
      HandleFileHere(event->file);
    }
  }
}

void WalkEvents::HandleFileHere(platform::WalkedEntry& file) {
  if (HandleFile(run_, file)) CountFile(file);
}

void WalkEvents::HandleScannedAhead(platform::WalkedEntry& file, engine::ScanOutcome& outcome) {
  // No regular file any more: left out, as by a listing that looked at it.
  if (file.gone()) return;
  HandleScannedFile(run_, file, [&] { return std::move(outcome); });
  CountFile(file);
}

void WalkEvents::CountFile(const platform::WalkedEntry& file) {
  ++run_.stats.filesScanned;
  run_.stats.bytesScanned += static_cast<std::int64_t>(file.size());
}

void WalkEvents::HandleProblem(std::string_view name, std::string_view problem) {
  platform::Console& console = run_.platform.console();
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
