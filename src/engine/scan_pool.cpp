#include "engine/scan_pool.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "common/spin_wait.h"

namespace zorv::engine {
namespace {

// A worker is woken once a quarter of the capacity waits for one. Waking a
// worker costs the caller a system call and more; the files ahead of the
// walk are many, so a woken worker takes a batch of them instead of one.
constexpr std::size_t kCapacityPartsPerWake = 4;

// A worker out of files waits this long, spinning, for the walk's next one
// before it goes to sleep, and the taker as long for a verdict under way:
// longer than the walk takes for a file and a worker for most, so that
// while the walk goes on one worker is always awake and neither the walk
// nor a worker need wake anyone. One worker spins at a time.
constexpr auto kLongestSpin = std::chrono::microseconds(50);

}  // namespace

ScanPool::ScanPool(platform::Platform& platform, std::size_t workers, std::size_t capacity,
                   WorkerScan scan)
    : scan_(std::move(scan)),
      callerEngine_(platform),
      slots_(capacity == 0 ? 1 : capacity),
      filesPerWake_(std::max<std::size_t>(1, slots_.size() / kCapacityPartsPerWake)) {
  engines_.reserve(workers);
  threads_.reserve(workers);
  for (std::size_t w = 0; w < workers; ++w) {
    engines_.push_back(std::make_unique<ScanEngine>(platform));
    try {
      threads_.emplace_back([this, own = engines_.back().get()] { Work(*own); });
    } catch (const std::system_error&) {
      // The system gives no more threads: the pool works with those it has.
      engines_.pop_back();
      break;
    }
  }
}

ScanPool::~ScanPool() {
  stopping_ = true;
  {
    const std::lock_guard lock(sleepMutex_);
    workWaiting_.notify_all();
  }
  for (std::thread& thread : threads_) thread.join();
}

bool ScanPool::NextIs(platform::WalkedName file) const {
  const std::size_t next = taken_;
  if (next == submitted_) return false;
  const Slot& slot = SlotAt(next);
  return slot.name == file.name && slot.trustedPrefix == file.trustedPrefix;
}

void ScanPool::Submit(platform::WalkedName file) {
  // A free slot is nobody's: the name is copied into the storage it
  // already has, so a run of files costs no allocation here.
  const std::size_t sequence = submitted_.load(std::memory_order_relaxed);
  Slot& slot = SlotAt(sequence);
  slot.name.assign(file.name);
  slot.trustedPrefix = file.trustedPrefix;
  slot.done = false;
  submitted_ = sequence + 1;  // hands the slot over
  // Only when every worker sleeps does the handing thread wake one; the
  // workers awake wake more as the files waiting grow.
  if (sleepingWorkers_ == static_cast<int>(threads_.size())) WakeWorkerForBacklog();
}

void ScanPool::WakeWorkerForBacklog() {
  if (sleepingWorkers_ > 0 && submitted_ - claimed_ >= filesPerWake_) {
    const std::lock_guard lock(sleepMutex_);
    workWaiting_.notify_one();
  }
}

bool ScanPool::Claim(std::size_t* sequence) {
  std::size_t next = claimed_;
  while (next < submitted_) {
    if (claimed_.compare_exchange_weak(next, next + 1)) {
      *sequence = next;
      return true;
    }
  }
  return false;
}

void ScanPool::Scan(ScanEngine& engine, std::size_t sequence) {
  Slot& slot = SlotAt(sequence);
  // Nobody else touches a claimed slot until it is done.
  slot.outcome = scan_(engine, {slot.name, slot.trustedPrefix});
  slot.done = true;
  // Only the verdict the taker waits for wakes it.
  if (takerWaits_ && waitedFor_ == sequence) {
    const std::lock_guard lock(verdictMutex_);
    verdictReady_.notify_one();
  }
}

ScanOutcome ScanPool::TakeNext() {
  const std::size_t next = taken_;
  Slot& slot = SlotAt(next);
  std::size_t unclaimed = next;
  if (claimed_.compare_exchange_strong(unclaimed, next + 1)) {
    // No worker has it yet (it may wait for the files after it to fill a
    // batch): the caller scans it itself rather than wait for a worker to
    // wake.
    Scan(callerEngine_, next);
  } else if (!common::SpinUntil([&] { return slot.done.load(); }, kLongestSpin)) {
    std::unique_lock lock(verdictMutex_);
    waitedFor_ = next;
    takerWaits_ = true;
    verdictReady_.wait(lock, [&] { return slot.done.load(); });
    takerWaits_ = false;
  }
  ScanOutcome outcome = std::move(slot.outcome);
  slot.outcome = ScanOutcome{};
  taken_ = next + 1;  // frees the slot
  return outcome;
}

bool ScanPool::AwaitWorkSpinning() {
  if (spinning_.exchange(true)) return false;
  const bool found =
      common::SpinUntil([this] { return stopping_ || claimed_ < submitted_; }, kLongestSpin);
  spinning_ = false;
  return found;
}

void ScanPool::Work(ScanEngine& own) {
  own.platform().PrepareWorkerThread();
  while (!stopping_) {
    std::size_t sequence = 0;
    if (Claim(&sequence)) {
      WakeWorkerForBacklog();
      Scan(own, sequence);
      continue;
    }
    if (AwaitWorkSpinning()) continue;
    std::unique_lock lock(sleepMutex_);
    ++sleepingWorkers_;
    workWaiting_.wait(lock, [&] { return stopping_ || claimed_ < submitted_; });
    --sleepingWorkers_;
  }
}

}  // namespace zorv::engine
