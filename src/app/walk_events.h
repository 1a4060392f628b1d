// What a walk finds, handled in walk order: the files to scan and the
// problems to show. When the scanner scans ahead, the walk runs on a thread
// of its own, up to the scanner's FilesAhead events ahead of the one this
// thread handles, and hands each file to the scanner as it finds it; this
// thread shows, counts, reports and deletes, event by event, in the walk's
// order. Otherwise each event is handled the moment the walk finds it, on
// this thread, so the run goes exactly as a walk without events.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/run_context.h"

namespace zorv::app {

class WalkEvents {
 public:
  explicit WalkEvents(RunContext& run);
  WalkEvents(const WalkEvents&) = delete;
  WalkEvents& operator=(const WalkEvents&) = delete;

  [[nodiscard]] RunContext& run() const { return run_; }
  // Whether the walk runs ahead of the handling of its files, on a thread
  // of its own.
  [[nodiscard]] bool RunsAhead() const { return !ring_.empty(); }

  // Runs `walk`, which reports what it finds to File and Problem, and
  // handles every event in walk order; returns when all are handled. The
  // walk's thread is joined on every way out, an exception included.
  void Walk(const std::function<void(WalkEvents&)>& walk);
  // Stops a walk running ahead: it ends at its next event, and what it
  // found and this thread did not handle is dropped. Called from this
  // thread by every end of a run (FinishRun, RuntimeError) while it handles
  // an event, before the scans ahead stop.
  void Stop();

  // A file that passed the file set: handled as HandleFile does, then
  // counted with the size of its entry. `sizeLater`: the listing left the
  // size to Platform::SizeOfListedFile, asked when the file is handled; a
  // file that is no regular file by then is left out.
  void File(std::string_view fullName, std::size_t trustedPrefix, std::uint64_t size,
            bool sizeLater);
  // Something the walk could not examine: its line in the report and on
  // the console, counted as an I/O error.
  void Problem(std::string_view name, std::string_view problem);

 private:
  struct Event {
    std::string name;
    std::size_t trustedPrefix = 0;
    std::uint64_t size = 0;
    bool sizeLater = false;
    std::string problem;  // empty for a file
  };

  // The walk's thread: runs `walk`, then marks the walk finished.
  void RunWalk(const std::function<void(WalkEvents&)>& walk);
  // The place of the next event, once there is room; throws WalkStopped
  // when the walk is to stop.
  Event& NextPlace();
  void Publish();
  void HandleEvents();
  void HandleFileEvent(std::string_view fullName, std::size_t trustedPrefix, std::uint64_t size,
                       bool sizeLater);
  void HandleProblem(std::string_view name, std::string_view problem);

  RunContext& run_;
  // A ring of FilesAhead events, reused so that waiting costs no allocation
  // once the names fit; empty when events are handled as they come. The
  // walk writes the place after the published ones, this thread reads the
  // oldest and frees it once handled.
  std::vector<Event> ring_;
  std::size_t wakeBatch_;
  // Events published by the walk and handled by this thread, counted from
  // the start: each side moves its own count without a lock; a lock is
  // taken only to sleep and to wake the other side.
  std::atomic<std::size_t> published_{0};
  std::atomic<std::size_t> handled_{0};
  std::atomic<bool> walkFinished_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> walkWaits_{false};     // for room in the ring
  std::atomic<bool> handlerWaits_{false};  // for events
  std::mutex mutex_;
  std::condition_variable roomFree_;
  std::condition_variable eventWaiting_;
  std::thread walker_;
};

}  // namespace zorv::app
