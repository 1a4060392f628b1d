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
                     WorkerScan scan, std::size_t maxParts)
    : scan_(std::move(scan)),
      capacity_(capacity == 0 ? 1 : capacity),
      maxParts_(maxParts),
      wakeBatch_(std::max<std::size_t>(1, capacity_ / kCapacityPartsPerWake)) {
  parts_.push_back(std::make_unique<Part>());
  path_.push_back(parts_.front().get());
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

bool WalkQueue::PushFile(Part& part, platform::WalkedEntry file) {
  Slot slot;
  slot.event.file = std::move(file);
  return Push(part, std::move(slot));
}

bool WalkQueue::PushProblem(Part& part, std::string_view name, WalkProblem problem, int code) {
  Slot slot;
  slot.event.problemName.assign(name);
  slot.event.problem = problem;
  slot.event.problemCode = code;
  slot.state = State::kDone;  // nothing to scan
  return Push(part, std::move(slot));
}

bool WalkQueue::Push(Part& part, Slot slot) {
  part.pending.push_back(std::move(slot));
  if (part.pending.size() < std::min(kEventsPerHandOver, capacity_) && !frontWaits_) return true;
  return HandOver(part);
}

WalkQueue::Part* WalkQueue::Reserve(Part& part) {
  const std::lock_guard lock(mutex_);
  if (stopping_ || parts_.size() > maxParts_) return nullptr;
  parts_.push_back(std::make_unique<Part>());
  Slot place;
  place.part = parts_.back().get();
  place.state = State::kDone;  // nothing to scan
  part.pending.push_back(std::move(place));
  return parts_.back().get();
}

bool WalkQueue::HandOver(Part& part) {
  std::unique_lock lock(mutex_);
  std::size_t events = 0;
  for (const Slot& slot : part.pending) events += slot.part == nullptr;
  const auto room = [&] { return capacity_ - std::min(capacity_, events_); };
  if (room() < events && !FrontWaitsFor(part)) {
    // Full: woken once there is room for a batch, or once the front end
    // waits for this part's events.
    ++fillersWaiting_;
    roomFree_.wait(lock, [&] {
      return stopping_ || FrontWaitsFor(part) || room() >= std::max(wakeBatch_, events);
    });
    --fillersWaiting_;
  }
  if (stopping_) return false;
  const bool wasEmpty = part.slots.empty();
  for (Slot& slot : part.pending) {
    if (slot.part == nullptr) {
      ++events_;
      if (slot.state == State::kWaiting) ++unclaimed_;
    }
    part.slots.push_back(std::move(slot));
  }
  part.pending.clear();
  WakeWorkerForBacklog();
  if (wasEmpty && path_.back() == &part) frontReady_.notify_one();
  return true;
}

void WalkQueue::WakeWorkerForBacklog() {
  // A worker awake takes the next file itself once its scan is done; a
  // sleeping one is woken when none is awake, or when a batch waits.
  if (idleWorkers_ == 0 || unclaimed_ == 0) return;
  if (idleWorkers_ == threads_.size() || unclaimed_ >= wakeBatch_) workWaiting_.notify_one();
}

void WalkQueue::Finish(Part& part) {
  if (!HandOver(part)) return;
  const std::lock_guard lock(mutex_);
  part.finished = true;
  // The front end may wait at it, or at a part that ends with it.
  frontReady_.notify_one();
}

WalkQueue::Slot* WalkQueue::ClaimOldest(Part& part) {
  for (std::size_t i = part.firstUnclaimed; i < part.slots.size(); ++i) {
    Slot& slot = part.slots[i];
    const bool first = i == part.firstUnclaimed;
    if (slot.part != nullptr) {
      if (Slot* found = ClaimOldest(*slot.part)) return found;
      // A reserved part that can give no more files is passed for good.
      const Part& reserved = *slot.part;
      if (first && reserved.finished && reserved.firstUnclaimed == reserved.slots.size()) {
        ++part.firstUnclaimed;
      }
      continue;
    }
    if (slot.state == State::kWaiting) {
      slot.state = State::kScanning;
      --unclaimed_;
      if (first) ++part.firstUnclaimed;
      return &slot;
    }
    if (first) ++part.firstUnclaimed;
  }
  return nullptr;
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
    if (!stopping_) slot = ClaimOldest(Root());
    if (slot == nullptr) {
      ++idleWorkers_;
      workWaiting_.wait(lock, [&] { return stopping_ || (slot = ClaimOldest(Root())) != nullptr; });
      --idleWorkers_;
    }
    if (slot == nullptr) return;  // stopping
    // A backlog left behind wakes another worker.
    WakeWorkerForBacklog();
    Scan(own, *slot, lock);
    if (slot == taken_) frontReady_.notify_one();
  }
}

WalkEvent* WalkQueue::Next() {
  std::unique_lock lock(mutex_);
  if (taken_ != nullptr) {
    // A scan under way reads the slot: it goes once the scan is done.
    frontReady_.wait(lock, [&] { return taken_->state != State::kScanning; });
    Part& part = *path_.back();
    if (taken_->state == State::kWaiting) --unclaimed_;
    part.slots.pop_front();
    taken_ = nullptr;
    --events_;
    if (part.firstUnclaimed > 0) --part.firstUnclaimed;
    if (fillersWaiting_ > 0 && capacity_ - std::min(capacity_, events_) >= wakeBatch_) {
      roomFree_.notify_all();
    }
  }
  for (;;) {
    if (stopping_) return nullptr;
    Part& part = *path_.back();
    if (!part.slots.empty()) {
      Slot& front = part.slots.front();
      if (front.part != nullptr) {
        path_.push_back(front.part);
        continue;
      }
      taken_ = &front;
      takenDone_ = front.state == State::kDone;
      return &front.event;
    }
    if (part.finished) {
      if (path_.size() == 1) return nullptr;  // the walk has finished
      // Taken whole: its place in the part it was reserved in goes with it.
      path_.pop_back();
      Part& parent = *path_.back();
      parent.slots.pop_front();
      if (parent.firstUnclaimed > 0) --parent.firstUnclaimed;
      parts_.remove_if([&](const std::unique_ptr<Part>& p) { return p.get() == &part; });
      if (fillersWaiting_ > 0) roomFree_.notify_all();
      continue;
    }
    // The fillers hand over what they hold at their next event, and this
    // part's filler no longer waits for room.
    frontWaits_ = true;
    if (fillersWaiting_ > 0) roomFree_.notify_all();
    frontReady_.wait(lock, [&] { return stopping_ || !part.slots.empty() || part.finished; });
    frontWaits_ = false;
  }
}

engine::ScanOutcome* WalkQueue::AwaitScan() {
  Slot& slot = *taken_;
  if (takenDone_) return &slot.event.outcome;
  std::unique_lock lock(mutex_);
  if (slot.state == State::kWaiting) {
    // No worker has it yet: the front end scans it rather than waiting for
    // one, and no worker takes it now.
    slot.state = State::kDone;
    --unclaimed_;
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
