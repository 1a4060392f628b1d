// The events of a walk in walk order, with the scans of its files: the walk
// puts each file or problem in at the back, worker threads scan the oldest
// files nobody scans yet, and the front end takes the events from the front,
// a file once its scan is done, scanning it itself when no worker has begun
// it. Each event is stored once, with its outcome, so nothing is matched up
// again by name. Everything visible happens on the front end's thread, in
// walk order, whatever order the scans finish in.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/scan_engine.h"
#include "platform/platform.h"
#include "walk/tree_walk.h"

namespace zorv::walk {

// One event of a walk: a file to scan and handle, or a problem to show.
struct WalkEvent {
  platform::WalkedEntry file;  // a file's entry
  // A problem's name, kind and error number; no kind for a file.
  std::string problemName;
  std::optional<WalkProblem> problem;
  int problemCode = 0;
  engine::ScanOutcome outcome;  // a file's scan, once done
  [[nodiscard]] bool IsProblem() const { return problem.has_value(); }
};

// A walked file as its scan gets it: the entry, and the file its open gave
// (nullptr when the open failed with `status`).
struct OpenedFile {
  const platform::WalkedEntry& entry;
  platform::File* file;
  platform::Status status;
};

// The scan of one opened file on a worker: the worker's own engine (its
// samples, the platform its files belong to) and the file in, the outcome
// out. It reads shared state only.
using WorkerScan = std::function<engine::ScanOutcome(engine::ScanEngine& own, const OpenedFile& file)>;

// Scans `file` (the open of `entry`, or nullptr when it failed with
// `opened`) with `scan`, and closes it before returning: a file that is to
// be deleted is no longer open then.
engine::ScanOutcome ScanAndClose(const platform::WalkedEntry& entry,
                                 std::unique_ptr<platform::File> file, platform::Status opened,
                                 const std::function<engine::ScanOutcome(const OpenedFile&)>& scan);

class WalkQueue {
 public:
  // Starts up to `workers` threads (Process::StartThread), each with an
  // engine of its own over `platform`: fewer when the system gives no more,
  // none at all when it gives none (then the front end scans every file
  // itself). At most
  // `capacity` events wait to be taken.
  WalkQueue(platform::Platform& platform, std::size_t workers, std::size_t capacity,
            WorkerScan scan);
  // Stops.
  ~WalkQueue();
  WalkQueue(const WalkQueue&) = delete;
  WalkQueue& operator=(const WalkQueue&) = delete;

  [[nodiscard]] std::size_t workers() const { return threads_.size(); }

  // ---- the walk's side: one thread at a time ------------------------------
  // Puts a file or a problem in at the back once there is room; false when
  // the queue has stopped, and the walk is to end.
  bool PushFile(platform::WalkedEntry file);
  bool PushProblem(std::string_view name, WalkProblem problem, int code);
  // Hands over the events the walk keeps for a batch, before a wait of its
  // own (a listing) could hold them up; false when the queue has stopped.
  bool HandOver();
  // No event comes after those put in.
  void Finish();

  // ---- the front end's side: one thread ------------------------------------
  // Drops the event Next gave before (a file no worker has begun goes
  // unscanned; its room goes to the walk) and gives the oldest one not yet
  // taken, once there is one; nullptr when the walk has finished and every
  // event was taken, or the queue has stopped. Its entry may be read at
  // once; a file's outcome comes with AwaitScan. One lock for both, so that
  // a file whose scan is done costs the front end no other.
  WalkEvent* Next();
  // The outcome of the file Next gave, once the worker that scans it is
  // done; nullptr when no worker had begun it: no worker takes it then, and
  // the front end opens and scans it itself.
  engine::ScanOutcome* AwaitScan();

  // Ends the walk's pushes and the workers: the walk's next push gives
  // false, a scan under way is finished, no other is begun, and every worker
  // has ended when it returns. Called by the front end's thread.
  void Stop();

 private:
  enum class State { kWaiting, kScanning, kDone };
  struct Slot {
    WalkEvent event;
    State state = State::kWaiting;
  };

  // Keeps the walk's event, and hands what it keeps over once there is a
  // batch or the front end waits; false when the queue has stopped.
  bool Push(Slot slot);
  // Wakes a sleeping worker when the files waiting call for one. Called
  // under the lock.
  void WakeWorkerForBacklog();
  void Work(engine::ScanEngine& own);
  // The oldest waiting file from `firstUnclaimed_` on, marked as being
  // scanned; nullptr when there is none. Called under the lock.
  Slot* ClaimOldest();
  // Opens and scans the claimed `slot` with the engine `own` outside the
  // lock, and marks it done.
  void Scan(engine::ScanEngine& own, Slot& slot, std::unique_lock<std::mutex>& lock);

  WorkerScan scan_;
  std::size_t capacity_;
  std::size_t wakeBatch_;  // events or room a sleeping thread is woken for
  std::mutex mutex_;
  // The events not yet taken, oldest first. Only the back grows and only
  // the front goes, so a slot stays where it is while a worker scans it.
  std::deque<Slot> slots_;
  std::size_t firstUnclaimed_ = 0;  // index in slots_ before which no file waits
  // The walk's events not handed over yet: only the walk's thread's.
  std::vector<Slot> pending_;
  // The front end waits for an event: the walk hands over at once.
  std::atomic<bool> frontWaits_{false};
  bool finished_ = false;
  bool stopping_ = false;
  bool walkWaits_ = false;       // for room
  // The event Next gave, which stays at the front until the next Next, and
  // whether it was done by then (its outcome is then read without the lock:
  // nobody else touches a done slot). Only the front end's.
  Slot* taken_ = nullptr;
  bool takenDone_ = false;
  std::size_t idleWorkers_ = 0;  // waiting for a file
  std::condition_variable roomFree_;     // the walk waits for room
  std::condition_variable workWaiting_;  // workers wait for a file
  std::condition_variable frontReady_;   // the front end waits for the front
  std::vector<std::unique_ptr<engine::ScanEngine>> engines_;
  std::vector<std::thread> threads_;
};

}  // namespace zorv::walk
