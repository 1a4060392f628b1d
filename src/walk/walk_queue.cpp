#include "walk/walk_queue.h"

#include <system_error>
#include <utility>

namespace zorv::walk {

WalkQueue::WalkQueue(platform::Platform& platform, std::size_t workers, std::size_t capacity,
                     WorkerScan scan)
    : scan_(std::move(scan)), capacity_(capacity == 0 ? 1 : capacity) {
  engines_.reserve(workers);
  threads_.reserve(workers);
  for (std::size_t w = 0; w < workers; ++w) {
    engines_.push_back(std::make_unique<engine::ScanEngine>(platform));
    try {
      threads_.emplace_back([this, own = engines_.back().get()] { Work(*own); });
    } catch (const std::system_error&) {
      // The system gives no more threads: the queue works with those it has.
      engines_.pop_back();
      break;
    }
  }
}

WalkQueue::~WalkQueue() { Stop(); }

bool WalkQueue::PushFile(std::string_view name, std::size_t trustedPrefix, std::uint64_t size,
                         bool sizeLater) {
  Slot slot;
  slot.event.name.assign(name);
  slot.event.trustedPrefix = trustedPrefix;
  slot.event.size = size;
  slot.event.sizeLater = sizeLater;
  return Push(std::move(slot));
}

bool WalkQueue::PushProblem(std::string_view name, std::string_view problem) {
  Slot slot;
  slot.event.name.assign(name);
  slot.event.problem.assign(problem);
  slot.state = State::kDone;  // nothing to scan
  return Push(std::move(slot));
}

bool WalkQueue::Push(Slot slot) {
  std::unique_lock lock(mutex_);
  roomFree_.wait(lock, [&] { return stopping_ || slots_.size() < capacity_; });
  if (stopping_) return false;
  const bool file = slot.state == State::kWaiting;
  slots_.push_back(std::move(slot));
  if (file) workWaiting_.notify_one();
  if (slots_.size() == 1) frontReady_.notify_one();
  return true;
}

void WalkQueue::Finish() {
  const std::lock_guard lock(mutex_);
  finished_ = true;
  frontReady_.notify_one();
}

WalkQueue::Slot* WalkQueue::ClaimOldest() {
  while (firstUnclaimed_ < slots_.size() && slots_[firstUnclaimed_].state != State::kWaiting) {
    ++firstUnclaimed_;
  }
  if (firstUnclaimed_ == slots_.size()) return nullptr;
  Slot& slot = slots_[firstUnclaimed_++];
  slot.state = State::kScanning;
  return &slot;
}

void WalkQueue::Scan(const ScanHere& scan, Slot& slot, std::unique_lock<std::mutex>& lock) {
  // Nobody else touches a slot being scanned, and it stays where it is.
  lock.unlock();
  engine::ScanOutcome outcome = scan({slot.event.name, slot.event.trustedPrefix});
  lock.lock();
  slot.event.outcome = std::move(outcome);
  slot.state = State::kDone;
}

void WalkQueue::Work(engine::ScanEngine& own) {
  own.platform().PrepareWorkerThread();
  const ScanHere scanHere = [&](platform::WalkedName file) { return scan_(own, file); };
  std::unique_lock lock(mutex_);
  for (;;) {
    Slot* slot = nullptr;
    workWaiting_.wait(lock, [&] { return stopping_ || (slot = ClaimOldest()) != nullptr; });
    if (slot == nullptr) return;  // stopping
    Scan(scanHere, *slot, lock);
    if (slot == &slots_.front()) frontReady_.notify_one();
  }
}

WalkEvent* WalkQueue::Front() {
  std::unique_lock lock(mutex_);
  frontReady_.wait(lock, [&] { return stopping_ || !slots_.empty() || finished_; });
  if (stopping_ || slots_.empty()) return nullptr;
  return &slots_.front().event;
}

engine::ScanOutcome& WalkQueue::AwaitScan(const ScanHere& scanHere) {
  std::unique_lock lock(mutex_);
  Slot& slot = slots_.front();
  if (slot.state == State::kWaiting) {
    // No worker has it yet: scanned here rather than waiting for one.
    slot.state = State::kScanning;
    Scan(scanHere, slot, lock);
  } else {
    frontReady_.wait(lock, [&] { return slot.state == State::kDone; });
  }
  return slot.event.outcome;
}

void WalkQueue::Pop() {
  std::unique_lock lock(mutex_);
  // A scan under way reads the slot: it goes once the scan is done.
  frontReady_.wait(lock, [&] { return slots_.front().state != State::kScanning; });
  slots_.pop_front();
  if (firstUnclaimed_ > 0) --firstUnclaimed_;
  roomFree_.notify_one();
}

void WalkQueue::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    roomFree_.notify_all();
    workWaiting_.notify_all();
    frontReady_.notify_all();
  }
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

}  // namespace zorv::walk
