// The walk's queue: events come out in the order they went in, whichever
// worker finishes first, a file no worker has begun is scanned by the front
// end, a dropped file is never scanned afterwards, and a stop ends the walk's
// pushes and the workers without waiting for files nobody took.
#include "walk/walk_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/memory/memory_platform.h"

namespace zorv::walk {
namespace {

using engine::Finding;
using engine::ScanOutcome;

// A scan that takes longer for files with a lower number, so that later
// files are done first, and answers with the file's name.
ScanOutcome SlowerForEarlierFiles(engine::ScanEngine& /*own*/, const OpenedFile& file) {
  const std::string& name = file.entry.name();
  const int number = std::stoi(name.substr(1));
  std::this_thread::sleep_for(std::chrono::microseconds(200 * (8 - number % 8)));
  return {{Finding::kInfected, "scanned " + name}, std::nullopt};
}

// The file `name`, as a walk hands it over.
platform::WalkedEntry Named(const std::string& name) { return platform::WalkedEntry::UserNamed(name); }

// The verdict's name of the file Next gave: the worker's scan, or "here"
// when the front end is to scan it itself.
std::string ScanOf(WalkQueue& queue) {
  const ScanOutcome* outcome = queue.AwaitScan();
  return outcome == nullptr ? "here" : outcome->result.name;
}

// The walk on a thread of its own, pushing files f0..f(n-1) with a problem
// after every tenth.
void PushAll(WalkQueue& queue, int files) {
  for (int f = 0; f < files; ++f) {
    if (!queue.PushFile(queue.Root(), Named("f" + std::to_string(f)))) return;
    if (f % 10 == 9 && !queue.PushProblem(queue.Root(), "p" + std::to_string(f), WalkProblem::kListFailed, f)) return;
  }
  queue.Finish(queue.Root());
}

TEST(WalkQueueTest, EventsComeOutInWalkOrderWithTheirScans) {
  platform::MemoryPlatform platform;
  WalkQueue queue(platform, 4, 8, SlowerForEarlierFiles);
  ASSERT_EQ(queue.workers(), 4u);
  std::thread walk([&] { PushAll(queue, 100); });
  int files = 0;
  int problems = 0;
  while (WalkEvent* event = queue.Next()) {
    if (!event->IsProblem()) {
      EXPECT_EQ(event->file.name(), "f" + std::to_string(files));
      const std::string name = ScanOf(queue);
      // A worker's scan, or the front end's own when no worker had begun it.
      EXPECT_TRUE(name == "scanned " + event->file.name() || name == "here") << name;
      ++files;
    } else {
      EXPECT_EQ(event->problemName, "p" + std::to_string(files - 1));
      EXPECT_EQ(event->problemCode, files - 1);
      ++problems;
    }
  }
  walk.join();
  EXPECT_EQ(files, 100);
  EXPECT_EQ(problems, 10);
}

TEST(WalkQueueTest, WithoutWorkersTheFrontEndScansEveryFile) {
  platform::MemoryPlatform platform;
  WalkQueue queue(platform, 0, 4, SlowerForEarlierFiles);
  std::thread walk([&] { PushAll(queue, 12); });
  int files = 0;
  while (WalkEvent* event = queue.Next()) {
    if (!event->IsProblem()) {
      EXPECT_EQ(ScanOf(queue), "here");
      ++files;
    }
  }
  walk.join();
  EXPECT_EQ(files, 12);
}

// The walk keeps its events for a batch, but hands them over before a wait
// of its own: here one that lasts until the front end has taken them.
TEST(WalkQueueTest, HandedOverEventsReachTheFrontEndWhileTheWalkWaits) {
  platform::MemoryPlatform platform;
  WalkQueue queue(platform, 2, 64, SlowerForEarlierFiles);
  std::atomic<int> taken{0};
  std::thread walk([&] {
    for (int f = 0; f < 3; ++f) ASSERT_TRUE(queue.PushFile(queue.Root(), Named("f" + std::to_string(f))));
    ASSERT_TRUE(queue.HandOver(queue.Root()));
    while (taken < 3) std::this_thread::yield();  // the walk's own wait
    queue.Finish(queue.Root());
  });
  while (WalkEvent* event = queue.Next()) {
    EXPECT_EQ(event->file.name(), "f" + std::to_string(taken));
    static_cast<void>(ScanOf(queue));
    ++taken;
  }
  walk.join();
  EXPECT_EQ(taken.load(), 3);
}

TEST(WalkQueueTest, EveryWorkerPreparesItsThread) {
  platform::MemoryPlatform platform;
  { WalkQueue queue(platform, 3, 4, SlowerForEarlierFiles); }
  EXPECT_EQ(platform.workerThreadsPrepared(), 3);
}

// A file the front end drops before any worker began it (it takes the next
// event without asking for the scan) is never scanned.
TEST(WalkQueueTest, AFileDroppedUnscannedIsNeverScanned) {
  platform::MemoryPlatform platform;
  std::atomic<int> scans{0};
  WalkQueue queue(platform, 0, 4, [&](engine::ScanEngine&, const OpenedFile&) {
    ++scans;
    return ScanOutcome{};
  });
  ASSERT_TRUE(queue.PushFile(queue.Root(), Named("dropped")));
  queue.Finish(queue.Root());
  ASSERT_NE(queue.Next(), nullptr);
  EXPECT_EQ(queue.Next(), nullptr);  // drops it, and the walk has finished
  EXPECT_EQ(scans.load(), 0);
}

TEST(WalkQueueTest, StoppingFinishesTheScansUnderWayAndEndsTheWalk) {
  platform::MemoryPlatform platform;
  std::atomic<int> started{0};
  WalkQueue queue(platform, 2, 16, [&](engine::ScanEngine&, const OpenedFile&) {
    ++started;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return ScanOutcome{};
  });
  bool lastPush = true;
  std::thread walk([&] {
    // More files than there is room for: the walk waits for room until the
    // stop, whose push then fails.
    for (int f = 0; f < 40 && lastPush; ++f) lastPush = queue.PushFile(queue.Root(), Named("f" + std::to_string(f)));
  });
  while (started == 0) std::this_thread::yield();
  queue.Stop();
  walk.join();
  EXPECT_FALSE(lastPush);
  EXPECT_EQ(queue.Next(), nullptr);
  // Two workers had a file each under way when the queue stopped and began
  // no other after it (all sixteen would take 400 ms).
  EXPECT_GE(started.load(), 1);
  EXPECT_LT(started.load(), 16);
}

// Fills `part` with files named `prefix`0 .. `prefix`(count - 1), a short
// pause now and then so that the fillers of several parts interleave, and
// finishes it; at `reserveAt` (when below count) it first reserves a part,
// which `fillReserved` fills on a thread of its own.
void Fill(WalkQueue& queue, WalkQueue::Part& part, const std::string& prefix, int count,
          int reserveAt = -1, const std::function<void(WalkQueue::Part&)>& fillReserved = {}) {
  std::thread reservedFiller;
  for (int f = 0; f < count; ++f) {
    if (f == reserveAt) {
      WalkQueue::Part* reserved = queue.Reserve(part);
      ASSERT_NE(reserved, nullptr);
      reservedFiller = std::thread([&fillReserved, reserved] { fillReserved(*reserved); });
    }
    if (!queue.PushFile(part, Named(prefix + std::to_string(f)))) break;
    if (f % 7 == 3) std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  queue.Finish(part);
  if (reservedFiller.joinable()) reservedFiller.join();
}

// Parts filled by several threads at once come out in walk order: each
// part's events where it was reserved, whichever filler is quicker, also
// when the parts after the one the front end waits for hold all the room.
TEST(WalkQueueTest, ThePartsOfSeveralFillersComeOutInWalkOrder) {
  platform::MemoryPlatform platform;
  WalkQueue queue(platform, 4, 8, SlowerForEarlierFiles);
  std::vector<std::string> expected;
  const auto names = [&](const std::string& prefix, int from, int to) {
    for (int f = from; f < to; ++f) expected.push_back(prefix + std::to_string(f));
  };
  names("r", 0, 3);
  names("a", 0, 40);
  names("x", 0, 10);
  names("a", 40, 60);
  names("b", 0, 60);
  names("r", 3, 6);
  std::thread root([&] {
    WalkQueue::Part& top = queue.Root();
    for (int f = 0; f < 3; ++f) ASSERT_TRUE(queue.PushFile(top, Named("r" + std::to_string(f))));
    WalkQueue::Part* a = queue.Reserve(top);
    WalkQueue::Part* b = queue.Reserve(top);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // b's filler starts first and runs ahead of a's: it fills the room
    // while the front end waits for a.
    std::thread fillB([&] { Fill(queue, *b, "b", 60); });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::thread fillA([&] {
      Fill(queue, *a, "a", 60, 40, [&](WalkQueue::Part& x) { Fill(queue, x, "x", 10); });
    });
    for (int f = 3; f < 6; ++f) ASSERT_TRUE(queue.PushFile(top, Named("r" + std::to_string(f))));
    queue.Finish(top);
    fillA.join();
    fillB.join();
  });
  std::vector<std::string> seen;
  while (WalkEvent* event = queue.Next()) {
    seen.push_back(event->file.name());
    const std::string scan = ScanOf(queue);
    EXPECT_TRUE(scan == "scanned " + event->file.name() || scan == "here") << scan;
  }
  root.join();
  EXPECT_EQ(seen, expected);
}

// At most `maxParts` parts are open at once: past that a filler lists the
// subtree into its own part; a part the front end has taken whole frees
// its place.
TEST(WalkQueueTest, ReservedPartsAreBounded) {
  platform::MemoryPlatform platform;
  WalkQueue queue(platform, 0, 8, SlowerForEarlierFiles, 2);
  WalkQueue::Part& top = queue.Root();
  WalkQueue::Part* first = queue.Reserve(top);
  WalkQueue::Part* second = queue.Reserve(top);
  ASSERT_TRUE(first != nullptr && second != nullptr);
  EXPECT_EQ(queue.Reserve(top), nullptr);
  ASSERT_TRUE(queue.PushFile(*first, Named("f0")));
  queue.Finish(*first);
  queue.Finish(*second);
  ASSERT_TRUE(queue.HandOver(top));
  WalkEvent* event = queue.Next();
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->file.name(), "f0");
  EXPECT_EQ(queue.Reserve(top), nullptr);  // the first is not taken whole yet
  // The front end's next turn takes both parts whole, and then waits for
  // the root's next event: a place is free for a part again.
  std::thread last([&] {
    WalkQueue::Part* third = nullptr;
    for (int tries = 0; third == nullptr && tries < 5000; ++tries) {
      third = queue.Reserve(top);
      if (third == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_NE(third, nullptr);
    if (third != nullptr) queue.Finish(*third);
    queue.Finish(top);
  });
  EXPECT_EQ(queue.Next(), nullptr);
  last.join();
}

// A stop ends every filler, also those waiting for room in parts the front
// end has not reached.
TEST(WalkQueueTest, StoppingEndsTheFillersOfEveryPart) {
  platform::MemoryPlatform platform;
  WalkQueue queue(platform, 0, 4, SlowerForEarlierFiles);
  WalkQueue::Part& top = queue.Root();
  ASSERT_TRUE(queue.PushFile(top, Named("t0")));
  std::vector<WalkQueue::Part*> parts;
  for (int p = 0; p < 3; ++p) parts.push_back(queue.Reserve(top));
  ASSERT_TRUE(queue.HandOver(top));
  std::atomic<int> refused{0};
  std::vector<std::thread> fillers;
  for (int p = 1; p < 3; ++p) {
    fillers.emplace_back([&, p] {
      for (int f = 0; f < 40; ++f) {
        if (!queue.PushFile(*parts[p], Named("p" + std::to_string(f)))) {
          ++refused;
          return;
        }
      }
    });
  }
  ASSERT_NE(queue.Next(), nullptr);  // t0; the front end then waits for parts[0]
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  queue.Stop();
  for (std::thread& filler : fillers) filler.join();
  EXPECT_EQ(refused.load(), 2);
  EXPECT_EQ(queue.Next(), nullptr);
}

}  // namespace
}  // namespace zorv::walk
