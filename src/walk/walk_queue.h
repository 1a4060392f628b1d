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
#include <list>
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
  // A place in walk order that one listing thread fills at a time: its own
  // events, and between them the parts it reserved for subtrees that other
  // threads list. The events of a reserved part come out where it was
  // reserved, after everything its parent had before it and before
  // everything its parent gets after it. Reached only through the queue.
  class Part;

  // Starts up to `workers` threads (Process::StartThread), each with an
  // engine of its own over `platform`: fewer when the system gives no more,
  // none at all when it gives none (then the front end scans every file
  // itself). At most `capacity` events wait to be taken, and at most
  // `maxParts` reserved parts are open at once, so that the directories in
  // flight stay bounded as the files do.
  WalkQueue(platform::Platform& platform, std::size_t workers, std::size_t capacity,
            WorkerScan scan, std::size_t maxParts = platform::kMaxFilesAhead);
  // Stops.
  ~WalkQueue();
  WalkQueue(const WalkQueue&) = delete;
  WalkQueue& operator=(const WalkQueue&) = delete;

  [[nodiscard]] std::size_t workers() const { return threads_.size(); }

  // ---- the walk's side: each part filled by one thread at a time ----------
  // The part the walk begins with.
  Part& Root() { return *parts_.front(); }
  // Puts a file or a problem in at the back of `part` once there is room;
  // false when the queue has stopped, and the walk is to end. The part the
  // front end waits for always has room, so that the parts after it,
  // which may hold all of it, never hold it up.
  bool PushFile(Part& part, platform::WalkedEntry file);
  bool PushProblem(Part& part, std::string_view name, WalkProblem problem, int code);
  // A part of its own at the back of `part`, for another thread to fill;
  // nullptr when `maxParts` parts are open (the caller then lists the
  // subtree into `part` itself) or the queue has stopped.
  Part* Reserve(Part& part);
  // Hands over the events kept for a batch of `part`, before a wait of its
  // filler's own (a listing) could hold them up; false when the queue has
  // stopped.
  bool HandOver(Part& part);
  // No event comes into `part` after those put in; the parts reserved in it
  // still come out where they stand.
  void Finish(Part& part);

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

  // Ends the walk's pushes and the workers: every next push gives false, a
  // scan under way is finished, no other is begun, and every worker has
  // ended when it returns. Called by the front end's thread.
  void Stop();

 private:
  enum class State { kWaiting, kScanning, kDone };
  struct Slot {
    WalkEvent event;
    State state = State::kWaiting;
    Part* part = nullptr;  // a reserved part's place: no event of its own
  };

 public:
  class Part {
   private:
    friend class WalkQueue;
    // The events handed over and the places of reserved parts, oldest
    // first. Only the back grows and only the front goes, so a slot stays
    // where it is while a worker scans it.
    std::deque<Slot> slots;
    std::size_t firstUnclaimed = 0;  // index in slots before which no file waits
    // What its filler keeps for a batch: only the filler's.
    std::vector<Slot> pending;
    bool finished = false;
  };

 private:
  // Keeps an event of `part`, and hands what it keeps over once there is
  // a batch or the front end waits; false when the queue has stopped.
  bool Push(Part& part, Slot slot);
  // Whether the front end has taken every event before `part`'s and has
  // none of it to take: its filler never waits for room then, since the
  // room may be held by events that come after it. Called under the lock.
  [[nodiscard]] bool FrontWaitsFor(const Part& part) const {
    return path_.back() == &part && part.slots.empty();
  }
  // Wakes a sleeping worker when the files waiting call for one. Called
  // under the lock.
  void WakeWorkerForBacklog();
  void Work(engine::ScanEngine& own);
  // The oldest waiting file of `part` and the parts reserved in it, marked
  // as being scanned; nullptr when there is none. Called under the lock.
  Slot* ClaimOldest(Part& part);
  // Opens and scans the claimed `slot` with the engine `own` outside the
  // lock, and marks it done.
  void Scan(engine::ScanEngine& own, Slot& slot, std::unique_lock<std::mutex>& lock);

  WorkerScan scan_;
  std::size_t capacity_;
  std::size_t maxParts_;
  std::size_t wakeBatch_;  // events or room a sleeping thread is woken for
  std::mutex mutex_;
  // Every part not yet taken whole by the front end, the root first. A
  // part's place in walk order is the slot that names it.
  std::list<std::unique_ptr<Part>> parts_;
  std::size_t events_ = 0;     // events handed over and not yet taken
  std::size_t unclaimed_ = 0;  // files handed over that no worker has begun
  // The parts from the root to the one whose events the front end takes.
  std::vector<Part*> path_;
  // The front end waits for an event: the walk hands over at once.
  std::atomic<bool> frontWaits_{false};
  bool stopping_ = false;
  std::size_t fillersWaiting_ = 0;  // for room
  // The event Next gave, which stays at the front of its part until the
  // next Next, and whether it was done by then (its outcome is then read
  // without the lock: nobody else touches a done slot). Only the front
  // end's.
  Slot* taken_ = nullptr;
  bool takenDone_ = false;
  std::size_t idleWorkers_ = 0;  // waiting for a file
  std::condition_variable roomFree_;     // fillers wait for room
  std::condition_variable workWaiting_;  // workers wait for a file
  std::condition_variable frontReady_;   // the front end waits for the front
  std::vector<std::unique_ptr<engine::ScanEngine>> engines_;
  std::vector<std::thread> threads_;
};

}  // namespace zorv::walk
