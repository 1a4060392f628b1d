// The pool of workers that scan ahead: verdicts come back in the order the
// files were handed over, whichever worker finishes first, and the pool
// stops without waiting for files nobody took.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "engine/scan_pool.h"
#include "platform/memory/memory_platform.h"

namespace zorv::engine {
namespace {

// A scan that takes longer for files with a lower number, so that later
// files are done first, and answers with the file's name.
ScanOutcome SlowerForEarlierFiles(ScanEngine& /*own*/, platform::WalkedName file) {
  const int number = std::stoi(std::string(file.name.substr(1)));
  std::this_thread::sleep_for(std::chrono::microseconds(200 * (8 - number % 8)));
  return {{Finding::kInfected, "verdict of " + std::string(file.name)}, std::nullopt};
}

TEST(ScanPoolTest, VerdictsComeInTheOrderFilesWereHandedOver) {
  platform::MemoryPlatform platform;
  constexpr int kCapacity = 8;
  ScanPool pool(platform, 4, kCapacity, SlowerForEarlierFiles);
  ASSERT_EQ(pool.workers(), 4u);
  int next = 0;
  int taken = 0;
  // Keep the pool full, taking one verdict whenever it is.
  while (taken < 100) {
    while (next < 100 && next - taken < kCapacity) pool.Submit("f" + std::to_string(next++));
    const std::string expected = "f" + std::to_string(taken);
    EXPECT_TRUE(pool.NextIs(expected));
    EXPECT_FALSE(pool.NextIs("f" + std::to_string(taken + 1)));
    EXPECT_EQ(pool.TakeNext().result.name, "verdict of " + expected);
    ++taken;
  }
  EXPECT_FALSE(pool.NextIs("f100"));
}

TEST(ScanPoolTest, EveryWorkerPreparesItsThread) {
  platform::MemoryPlatform platform;
  { ScanPool pool(platform, 3, 4, SlowerForEarlierFiles); }
  EXPECT_EQ(platform.workerThreadsPrepared(), 3);
}

TEST(ScanPoolTest, NextIsComparesTheTrustedPrefixToo) {
  platform::MemoryPlatform platform;
  ScanPool pool(platform, 2, 4, SlowerForEarlierFiles);
  pool.Submit({"f1", 1});
  EXPECT_FALSE(pool.NextIs({"f1", 2}));
  EXPECT_TRUE(pool.NextIs({"f1", 1}));
  EXPECT_EQ(pool.TakeNext().result.name, "verdict of f1");
}

TEST(ScanPoolTest, StoppingFinishesTheScansUnderWayAndDropsTheRest) {
  platform::MemoryPlatform platform;
  std::atomic<int> started{0};
  {
    ScanPool pool(platform, 2, 16, [&](ScanEngine&, platform::WalkedName) {
      ++started;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return ScanOutcome{};
    });
    for (int f = 0; f < 16; ++f) pool.Submit("f" + std::to_string(f));
    while (started == 0) std::this_thread::yield();
  }
  // Two workers had a file each under way when the pool went and began no
  // other after it (all sixteen would take 400 ms).
  EXPECT_GE(started.load(), 1);
  EXPECT_LT(started.load(), 16);
}

}  // namespace
}  // namespace zorv::engine
