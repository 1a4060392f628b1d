#include "engine/scan_pool.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace zorv::engine {
namespace {

// A worker is woken once a quarter of the capacity waits for one. Waking a
// worker costs the caller a system call and more; the files ahead of the
// walk are many, so a woken worker takes a batch of them instead of one.
constexpr std::size_t kCapacityPartsPerWake = 4;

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
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workWaiting_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool ScanPool::Full() const {
  const std::lock_guard lock(mutex_);
  return submitted_ - taken_ == slots_.size();
}

bool ScanPool::NextIs(platform::WalkedName file) const {
  const std::lock_guard lock(mutex_);
  if (taken_ == submitted_) return false;
  const Slot& next = SlotAt(taken_);
  return next.name == file.name && next.trustedPrefix == file.trustedPrefix;
}

void ScanPool::Submit(platform::WalkedName file) {
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    // A free slot is no worker's: the name is copied into the storage it
    // already has, so a run of files costs no allocation here.
    Slot& slot = SlotAt(submitted_);
    slot.name.assign(file.name);
    slot.trustedPrefix = file.trustedPrefix;
    slot.done = false;
    ++submitted_;
    wake = submitted_ - claimed_ >= filesPerWake_;
  }
  if (wake) workWaiting_.notify_one();
}

std::string ScanPool::TakeNext() {
  std::unique_lock lock(mutex_);
  Slot& slot = SlotAt(taken_);
  if (taken_ == claimed_) {
    // No worker has it yet (it may wait for the files after it to fill a
    // batch): the caller scans it itself rather than wait for a worker to
    // wake.
    ++claimed_;
    lock.unlock();
    std::string verdict = scan_(callerEngine_, {slot.name, slot.trustedPrefix});
    lock.lock();
    ++taken_;
    return verdict;
  }
  verdictReady_.wait(lock, [&] { return slot.done; });
  std::string verdict = std::move(slot.verdict);
  slot.verdict.clear();
  ++taken_;
  return verdict;
}

void ScanPool::Work(ScanEngine& own) {
  own.platform().PrepareWorkerThread();
  std::unique_lock lock(mutex_);
  for (;;) {
    workWaiting_.wait(lock, [&] { return stopping_ || claimed_ < submitted_; });
    if (stopping_) return;
    Slot& slot = SlotAt(claimed_++);
    // The caller leaves a claimed slot alone until it is done, so the scan
    // reads its name without the lock.
    lock.unlock();
    std::string verdict = scan_(own, {slot.name, slot.trustedPrefix});
    lock.lock();
    slot.verdict = std::move(verdict);
    slot.done = true;
    verdictReady_.notify_one();
  }
}

}  // namespace zorv::engine
