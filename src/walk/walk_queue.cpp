#include "walk/walk_queue.h"

#include <algorithm>
#include <utility>

namespace zorv::walk {
namespace {

// The walk and the workers are woken for a batch of events or of room, a
// quarter of the capacity, rather than for each: a wake costs a system call
// and the woken thread's start, which for every file would hold up the walk
// and the front end more than the scans themselves.
constexpr std::size_t kCapacityPartsPerWake = 4;
// The walk hands its events over this many at a time, under one lock, unless
// the front end waits for one: the lock is the walk's cost that every other
// thread shares.
constexpr std::size_t kEventsPerHandOver = 16;

}  // namespace

engine::ScanOutcome ScanAndClose(const platform::WalkedEntry& entry,
                                 std::unique_ptr<platform::File> file, platform::Status opened,
                                 const std::function<engine::ScanOutcome(const OpenedFile&)>& scan) {
  engine::ScanOutcome outcome = scan({entry, file.get(), opened});
  // Only read from, so a failing close changes nothing of what was read.
  if (file) static_cast<void>(file->Close());
  return outcome;
}

WalkQueue::WalkQueue(platform::Platform& platform, std::size_t workers, std::size_t capacity,
                     WorkerScan scan)
    : scan_(std::move(scan)),
      capacity_(capacity == 0 ? 1 : capacity),
      wakeBatch_(std::max<std::size_t>(1, capacity_ / kCapacityPartsPerWake)) {
  engines_.reserve(workers);
  threads_.reserve(workers);
  for (std::size_t w = 0; w < workers; ++w) {
    engines_.push_back(std::make_unique<engine::ScanEngine>(platform));
    std::thread thread;
    if (!platform.process().StartThread([this, own = engines_.back().get()] { Work(*own); }, &thread)) {
      // The system gives no more threads: the queue works with those it has.
      engines_.pop_back();
      break;
    }
    threads_.push_back(std::move(thread));
  }
}

WalkQueue::~WalkQueue() { Stop(); }

bool WalkQueue::PushFile(platform::WalkedEntry file) {
  Slot slot;
  slot.event.file = std::move(file);
  return Push(std::move(slot));
}

bool WalkQueue::PushProblem(std::string_view name, WalkProblem problem, int code) {
  Slot slot;
  slot.event.problemName.assign(name);
  slot.event.problem = problem;
  slot.event.problemCode = code;
  slot.state = State::kDone;  // nothing to scan
  return Push(std::move(slot));
}

bool WalkQueue::Push(Slot slot) {
  pending_.push_back(std::move(slot));
  if (pending_.size() < std::min(kEventsPerHandOver, capacity_) && !frontWaits_) return true;
  return HandOver();
}

bool WalkQueue::HandOver() {
  std::unique_lock lock(mutex_);
  if (capacity_ - std::min(capacity_, slots_.size()) < pending_.size()) {
    // Full: woken once there is room for a batch.
    walkWaits_ = true;
    roomFree_.wait(lock, [&] {
      return stopping_ || capacity_ - std::min(capacity_, slots_.size()) >=
                              std::max(wakeBatch_, pending_.size());
    });
    walkWaits_ = false;
  }
  if (stopping_) return false;
  const bool wasEmpty = slots_.empty();
  for (Slot& slot : pending_) {
    slots_.push_back(std::move(slot));
    WakeWorkerForBacklog();
  }
  pending_.clear();
  if (wasEmpty) frontReady_.notify_one();
  return true;
}

void WalkQueue::WakeWorkerForBacklog() {
  // A worker awake takes the next file itself once its scan is done; a
  // sleeping one is woken when none is awake, or when a batch waits.
  if (idleWorkers_ == 0 || firstUnclaimed_ == slots_.size()) return;
  if (idleWorkers_ == threads_.size() || slots_.size() - firstUnclaimed_ >= wakeBatch_) {
    workWaiting_.notify_one();
  }
}

void WalkQueue::Finish() {
  if (!HandOver()) return;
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

void WalkQueue::Scan(engine::ScanEngine& own, Slot& slot, std::unique_lock<std::mutex>& lock) {
  // Nobody else touches a slot being scanned, and it stays where it is.
  lock.unlock();
  platform::WalkedEntry& entry = slot.event.file;
  platform::Status opened;
  auto file = own.platform().tree().OpenEntry(entry, &opened);
  engine::ScanOutcome outcome = ScanAndClose(
      entry, std::move(file), opened, [&](const OpenedFile& found) { return scan_(own, found); });
  lock.lock();
  slot.event.outcome = std::move(outcome);
  slot.state = State::kDone;
}

void WalkQueue::Work(engine::ScanEngine& own) {
  std::unique_lock lock(mutex_);
  for (;;) {
    Slot* slot = nullptr;
    if (!stopping_) slot = ClaimOldest();
    if (slot == nullptr) {
      ++idleWorkers_;
      workWaiting_.wait(lock, [&] { return stopping_ || (slot = ClaimOldest()) != nullptr; });
      --idleWorkers_;
    }
    if (slot == nullptr) return;  // stopping
    // A backlog left behind wakes another worker.
    WakeWorkerForBacklog();
    Scan(own, *slot, lock);
    if (slot == &slots_.front()) frontReady_.notify_one();
  }
}

WalkEvent* WalkQueue::Next() {
  std::unique_lock lock(mutex_);
  if (taken_ != nullptr) {
    // A scan under way reads the slot: it goes once the scan is done.
    frontReady_.wait(lock, [&] { return taken_->state != State::kScanning; });
    slots_.pop_front();
    taken_ = nullptr;
    if (firstUnclaimed_ > 0) --firstUnclaimed_;
    if (walkWaits_ && capacity_ - slots_.size() >= wakeBatch_) roomFree_.notify_one();
  }
  if (slots_.empty() && !finished_ && !stopping_) {
    // The walk hands over what it holds at its next event.
    frontWaits_ = true;
    frontReady_.wait(lock, [&] { return stopping_ || !slots_.empty() || finished_; });
    frontWaits_ = false;
  }
  if (stopping_ || slots_.empty()) return nullptr;
  taken_ = &slots_.front();
  takenDone_ = taken_->state == State::kDone;
  return &taken_->event;
}

engine::ScanOutcome* WalkQueue::AwaitScan() {
  Slot& slot = *taken_;
  if (takenDone_) return &slot.event.outcome;
  std::unique_lock lock(mutex_);
  if (slot.state == State::kWaiting) {
    // No worker has it yet: the front end scans it rather than waiting for
    // one, and no worker takes it now.
    slot.state = State::kDone;
    return nullptr;
  }
  frontReady_.wait(lock, [&] { return slot.state == State::kDone; });
  return &slot.event.outcome;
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
