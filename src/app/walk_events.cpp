#include "app/walk_events.h"

#include "app/file_outcome.h"
#include "app/report.h"

namespace zorv::app {

WalkEvents::WalkEvents(RunContext& run) : run_(run), ring_(run.scanner->FilesAhead()) {}

WalkEvents::~WalkEvents() {
  if (waiting_ > 0) run_.scanner->StopAhead();
}

bool WalkEvents::MakeRoom() {
  if (ring_.empty()) return false;
  while (waiting_ == ring_.size()) HandleOldest();
  return true;
}

WalkEvents::Event& WalkEvents::Add() {
  Event& event = ring_[(oldest_ + waiting_) % ring_.size()];
  ++waiting_;
  return event;
}

void WalkEvents::File(std::string_view fullName, std::size_t trustedPrefix, std::uint64_t size) {
  if (!MakeRoom()) {
    HandleFileEvent(fullName, trustedPrefix, size);
    return;
  }
  run_.scanner->ScanAhead(run_, {fullName, trustedPrefix});
  Event& event = Add();
  event.name.assign(fullName);
  event.trustedPrefix = trustedPrefix;
  event.size = size;
  event.problem.clear();
}

void WalkEvents::Problem(std::string_view name, std::string_view problem) {
  if (!MakeRoom()) {
    HandleProblem(name, problem);
    return;
  }
  Event& event = Add();
  event.name.assign(name);
  event.problem.assign(problem);
}

void WalkEvents::HandleAll() {
  while (waiting_ > 0) HandleOldest();
}

void WalkEvents::HandleOldest() {
  const Event& oldest = ring_[oldest_];
  oldest_ = (oldest_ + 1) % ring_.size();
  --waiting_;
  // The slot is reused only by an event added after this one is handled.
  if (oldest.problem.empty()) {
    HandleFileEvent(oldest.name, oldest.trustedPrefix, oldest.size);
  } else {
    HandleProblem(oldest.name, oldest.problem);
  }
}

void WalkEvents::HandleFileEvent(std::string_view fullName, std::size_t trustedPrefix,
                                 std::uint64_t size) {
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
