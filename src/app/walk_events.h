// What a walk finds, handled in walk order: the files to scan and the
// problems to show. When the scanner scans ahead, the walk goes on listing
// while the files it found are scanned, and each event is handled once the
// scanner's FilesAhead events wait behind it; otherwise each is handled the
// moment it is found, so the run goes exactly as a walk without events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_context.h"

namespace zorv::app {

class WalkEvents {
 public:
  explicit WalkEvents(RunContext& run);
  // Events still waiting when the walk ends without HandleAll (an exception
  // from a test backend's Exit) are dropped after the scans ahead stop.
  ~WalkEvents();
  WalkEvents(const WalkEvents&) = delete;
  WalkEvents& operator=(const WalkEvents&) = delete;

  [[nodiscard]] RunContext& run() const { return run_; }
  // A file that passed the file set: handled as HandleFile does, then
  // counted with the size of its entry.
  void File(std::string_view fullName, std::size_t trustedPrefix, std::uint64_t size);
  // Something the walk could not examine: its line in the report and on
  // the console, counted as an I/O error.
  void Problem(std::string_view name, std::string_view problem);
  // Handles every event still waiting.
  void HandleAll();

 private:
  struct Event {
    std::string name;
    std::size_t trustedPrefix = 0;
    std::uint64_t size = 0;
    std::string problem;  // empty for a file
  };

  // Makes room for one more event, handling the oldest while the scanner's
  // FilesAhead wait; false when events are handled as they come.
  bool MakeRoom();
  Event& Add();
  void HandleOldest();
  void HandleFileEvent(std::string_view fullName, std::size_t trustedPrefix, std::uint64_t size);
  void HandleProblem(std::string_view name, std::string_view problem);

  RunContext& run_;
  // A ring of FilesAhead events, reused so that waiting costs no allocation
  // once the names fit.
  std::vector<Event> ring_;
  std::size_t oldest_ = 0;
  std::size_t waiting_ = 0;
};

}  // namespace zorv::app
