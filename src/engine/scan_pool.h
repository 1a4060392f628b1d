// Scanning ahead on worker threads: the walk hands over the files it will
// handle next, workers scan them at once, and the verdicts are taken back one
// by one in the order the files were handed over, so that everything visible
// happens on the caller's thread in walk order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/scan_engine.h"
#include "platform/platform.h"

namespace zorv::engine {

// The scan of one file on a worker: the worker's own engine (samples and the
// platform its files are opened through) and the walked file in, its verdict
// out. It reads shared state only, never writes it.
using WorkerScan = std::function<ScanOutcome(ScanEngine& own, platform::WalkedName file)>;

class ScanPool {
 public:
  // Starts `workers` threads, each with an engine of its own over
  // `platform`; at most `capacity` files are handed over and not yet taken.
  ScanPool(platform::Platform& platform, std::size_t workers, std::size_t capacity, WorkerScan scan);
  // Stops the workers: a file being scanned is finished, the rest is
  // dropped, and every thread is joined before the pool goes.
  ~ScanPool();
  ScanPool(const ScanPool&) = delete;
  ScanPool& operator=(const ScanPool&) = delete;

  // The workers that run: fewer than asked for when the system gives no
  // more threads, none at all when it gives none (then nothing may be
  // handed over).
  [[nodiscard]] std::size_t workers() const { return threads_.size(); }
  // Whether the oldest file handed over and not yet taken is `file`. The
  // taking thread's.
  [[nodiscard]] bool NextIs(platform::WalkedName file) const;
  // Hands over a file to scan, while fewer than `capacity` are handed over
  // and not yet taken. One thread at a time hands files over; it may be
  // another than the one that takes them.
  void Submit(platform::WalkedName file);
  // The verdict of the oldest file handed over and not yet taken, once a
  // worker has it; a file no worker has begun is scanned on the calling
  // thread. One thread takes them all.
  ScanOutcome TakeNext();

 private:
  // One file on its way: written by the handing thread while free, by its
  // worker while claimed, read back by the taking thread once done.
  struct Slot {
    std::string name;
    std::size_t trustedPrefix = 0;
    ScanOutcome outcome;
    std::atomic<bool> done{false};
  };

  void Work(ScanEngine& own);
  // Spins a while for a file to come, unless another worker spins already;
  // true when one came.
  bool AwaitWorkSpinning();
  // Claims the oldest file no worker has begun; false when there is none.
  bool Claim(std::size_t* sequence);
  void Scan(ScanEngine& engine, std::size_t sequence);
  // Wakes a sleeping worker when a batch of files waits for one.
  void WakeWorkerForBacklog();
  Slot& SlotAt(std::size_t sequence) { return slots_[sequence % slots_.size()]; }
  [[nodiscard]] const Slot& SlotAt(std::size_t sequence) const { return slots_[sequence % slots_.size()]; }

  WorkerScan scan_;
  ScanEngine callerEngine_;  // for the files the caller scans itself
  std::vector<Slot> slots_;
  std::size_t filesPerWake_;  // files waiting for a worker before one is woken
  // Sequence numbers of files: [taken_, claimed_) are with workers or done,
  // [claimed_, submitted_) wait for a worker. Each grows by one step of its
  // own thread (or, for claimed_, of whoever claims), so a file moves on
  // without a lock; a lock is taken only to sleep and to wake.
  std::atomic<std::size_t> submitted_{0};
  std::atomic<std::size_t> claimed_{0};
  std::atomic<std::size_t> taken_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<int> sleepingWorkers_{0};
  std::atomic<bool> spinning_{false};  // a worker spins, waiting for files
  std::atomic<bool> takerWaits_{false};
  std::atomic<std::size_t> waitedFor_{0};  // the file whose verdict the taker waits for
  std::mutex sleepMutex_;
  std::condition_variable workWaiting_;
  std::mutex verdictMutex_;
  std::condition_variable verdictReady_;
  std::vector<std::unique_ptr<ScanEngine>> engines_;
  std::vector<std::thread> threads_;
};

}  // namespace zorv::engine
