// The walk's queue: events come out in the order they went in, whichever
// worker finishes first, a file no worker has begun is scanned by the front
// end, a dropped file is never scanned afterwards, and a stop ends the walk's
// pushes and the workers without waiting for files nobody took.
#include "walk/walk_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
    if (!queue.PushFile(Named("f" + std::to_string(f)))) return;
    if (f % 10 == 9 && !queue.PushProblem("p" + std::to_string(f), WalkProblem::kListFailed, f)) return;
  }
  queue.Finish();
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
    for (int f = 0; f < 3; ++f) ASSERT_TRUE(queue.PushFile(Named("f" + std::to_string(f))));
    ASSERT_TRUE(queue.HandOver());
    while (taken < 3) std::this_thread::yield();  // the walk's own wait
    queue.Finish();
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
  ASSERT_TRUE(queue.PushFile(Named("dropped")));
  queue.Finish();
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
    for (int f = 0; f < 40 && lastPush; ++f) lastPush = queue.PushFile(Named("f" + std::to_string(f)));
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

}  // namespace
}  // namespace zorv::walk
