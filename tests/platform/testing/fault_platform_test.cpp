// The fault wrapper over the memory backend: failures by name, failures
// from the Nth call on, call counts, and forwarding of everything else.
#include "platform/testing/fault_platform.h"

#include <atomic>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/memory/memory_platform.h"

namespace zorv::platform {
namespace {

using namespace memory_error;

// Puts a fault wrapper in front of a memory platform and checks both sides of each call: what the
// caller gets from the wrapper, and what did or did not reach the backend. Rules pair an operation
// with a piece of a name or with a number of calls to let through, and calls are counted per
// operation. The tests set up and inspect files through the inner platform directly, so that work
// neither meets a rule nor adds to a count.
class FaultPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inner.AddFile("C:\\good.com", "good");
    inner.AddFile("C:\\bad.com", "bad");
  }
  // Opens `name` for reading through the wrapper; fails the test when it cannot.
  std::unique_ptr<File> Open(std::string_view name) {
    Status status;
    auto file = faults.files().OpenExisting(name, Access::kRead, Share::kReadWrite, &status);
    // An EXPECT lets the test go on, so a null file still reaches the caller, which has to check
    // it before use.
    EXPECT_NE(file, nullptr) << name << ": error " << status.code;
    return file;
  }

  MemoryPlatform inner;
  // Built on inner, so it must be declared after it: members are initialised in order of
  // declaration and destroyed in reverse.
  FaultPlatform faults{inner};
};

TEST_F(FaultPlatformTest, FailsOpenCreateAppendListAndDeleteByName) {
  faults.Fail(Operation::kOpen, "bad", kAccessDenied);
  faults.Fail(Operation::kCreate, "report", kNoSpace);
  faults.Fail(Operation::kAppend, "report", kIoError);
  faults.Fail(Operation::kList, "SUB", kAccessDenied);
  faults.Fail(Operation::kDelete, "good", kInvalidArgument);

  Status status;
  EXPECT_EQ(faults.files().OpenExisting("C:\\bad.com", Access::kRead, Share::kReadWrite, &status), nullptr);
  EXPECT_EQ(status.code, kAccessDenied);
  EXPECT_NE(faults.files().OpenExisting("C:\\good.com", Access::kRead, Share::kReadWrite, &status), nullptr);
  EXPECT_EQ(faults.files().Create("C:\\report.txt", &status), nullptr);
  EXPECT_EQ(status.code, kNoSpace);
  // Both ways of creating a file fall under the one kCreate rule.
  EXPECT_EQ(faults.files().CreateNew("C:\\report.txt", &status), nullptr);
  EXPECT_EQ(status.code, kNoSpace);
  EXPECT_EQ(faults.files().OpenAppend("C:\\report.txt", &status), nullptr);
  EXPECT_EQ(status.code, kIoError);
  EXPECT_FALSE(inner.Exists("C:\\report.txt"));
  EXPECT_EQ(faults.files().FindFirst("C:\\SUB\\*.*", &status), nullptr);
  EXPECT_EQ(status.code, kAccessDenied);
  // This pattern does not contain SUB, so the listing goes through to the backend.
  EXPECT_NE(faults.files().FindFirst("C:\\*.*", &status), nullptr);
  auto good = WalkedEntry::UserNamed("C:\\good.com");
  EXPECT_NE(faults.tree().OpenEntry(good, &status), nullptr);
  EXPECT_EQ(faults.tree().RemoveScannedFile(good, nullptr).code, kInvalidArgument);
  EXPECT_TRUE(inner.Exists("C:\\good.com"));
  auto bad = WalkedEntry::UserNamed("C:\\bad.com");
  EXPECT_EQ(faults.tree().OpenEntry(bad, &status), nullptr);
  EXPECT_EQ(status.code, kAccessDenied);
  // The kList rule covers the tree's listing as well as FindFirst, just as kOpen and kDelete cover
  // the tree's open and removal above.
  auto sub = WalkedEntry::UserNamed("C:\\SUB\\");
  EXPECT_EQ(faults.tree().ListEntries(sub, "*.*", TreeListing::kFiles, &status), nullptr);
  EXPECT_EQ(status.code, kAccessDenied);
}

TEST_F(FaultPlatformTest, FailsFolderLocksAndRemovalAsAnEntryByName) {
  inner.AddDirectory("C:\\base");
  faults.Fail(Operation::kLock, "base", kWouldBlock);
  faults.Fail(Operation::kDelete, "good", kIoError);

  Status status;
  EXPECT_EQ(faults.files().LockFolder("C:\\base", 10, &status), nullptr);
  EXPECT_EQ(status.code, kWouldBlock);
  EXPECT_FALSE(inner.FolderLocked("C:\\base"));
  auto root = faults.files().LockFolder("C:\\", 10, &status);
  EXPECT_NE(root, nullptr);
  EXPECT_TRUE(inner.FolderLocked("C:\\"));
  EXPECT_EQ(faults.files().RemoveEntry("C:\\good.com").code, kIoError);
  EXPECT_TRUE(inner.Exists("C:\\good.com"));
  EXPECT_TRUE(faults.files().RemoveEntry("C:\\bad.com").ok());
  EXPECT_FALSE(inner.Exists("C:\\bad.com"));
  // Refused calls count too: one refused and one let through make 2 for each operation.
  EXPECT_EQ(faults.Calls(Operation::kLock), 2);
  EXPECT_EQ(faults.Calls(Operation::kDelete), 2);
}

TEST_F(FaultPlatformTest, FailsReadWriteSeekAndCloseOfFilesOpenedThroughIt) {
  faults.Fail(Operation::kRead, "bad", kIoError);
  faults.Fail(Operation::kSeek, "bad", kInvalidArgument);
  faults.Fail(Operation::kWrite, "report", kNoSpace);
  faults.Fail(Operation::kClose, "report", kIoError);

  // Opening is not faulted here; the read and seek rules match the name the file was opened under.
  auto bad = Open("C:\\bad.com");
  ASSERT_NE(bad, nullptr);
  char buffer[8];
  // Starts at a value no read into 8 bytes could give, so the check for 0 proves that a failed
  // read resets the count.
  std::size_t got = 99;
  EXPECT_EQ(bad->Read(buffer, sizeof buffer, &got).code, kIoError);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(bad->Seek(1).code, kInvalidArgument);
  auto good = Open("C:\\good.com");
  ASSERT_NE(good, nullptr);
  ASSERT_TRUE(good->Seek(1).ok());
  ASSERT_TRUE(good->Read(buffer, sizeof buffer, &got).ok());
  // After a seek to 1, the four bytes of "good" leave three to read.
  EXPECT_EQ(std::string(buffer, got), "ood");

  Status status;
  auto report = faults.files().Create("C:\\report.txt", &status);
  ASSERT_NE(report, nullptr);
  std::size_t written = 99;
  EXPECT_EQ(report->Write("line", 4, &written).code, kNoSpace);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(report->Close().code, kIoError);
  // The create went through, so the file exists, but the refused write left it empty.
  EXPECT_EQ(inner.Contents("C:\\report.txt"), "");
}

TEST_F(FaultPlatformTest, FailsFromTheNthCallOnAndCountsEveryCall) {
  // Two opens go through, every later one fails, on any name.
  faults.FailAfter(Operation::kOpen, 2, kAccessDenied);
  EXPECT_NE(Open("C:\\good.com"), nullptr);
  auto file = Open("C:\\bad.com");
  ASSERT_NE(file, nullptr);
  Status status;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(faults.files().OpenExisting("C:\\good.com", Access::kRead, Share::kReadWrite, &status), nullptr);
    EXPECT_EQ(status.code, kAccessDenied);
  }
  // Two opens let through plus two refused.
  EXPECT_EQ(faults.Calls(Operation::kOpen), 4);

  // One read through, then failures; a rule limited to a name spares others.
  faults.FailAfter(Operation::kRead, 1, kIoError, "bad");
  // The file was opened before this rule was made and still obeys it: the first read delivers 'b',
  // the next two fail.
  char byte = 0;
  std::size_t got = 0;
  EXPECT_TRUE(file->Read(&byte, 1, &got).ok());
  EXPECT_EQ(byte, 'b');
  EXPECT_EQ(file->Read(&byte, 1, &got).code, kIoError);
  EXPECT_EQ(file->Read(&byte, 1, &got).code, kIoError);
  EXPECT_EQ(faults.Calls(Operation::kRead), 3);

  // The count of a rule starts when it is made: a seek rule made after
  // earlier seeks still lets its own first call through.
  ASSERT_TRUE(file->Seek(0).ok());
  faults.FailAfter(Operation::kSeek, 1, kInvalidArgument);
  EXPECT_TRUE(file->Seek(1).ok());
  EXPECT_EQ(file->Seek(2).code, kInvalidArgument);
  // The count takes in the seek made before the rule, which the rule itself left out: 1 + 2 = 3.
  EXPECT_EQ(faults.Calls(Operation::kSeek), 3);

  faults.ClearFaults();
  faults.ResetCalls();
  // The open that was refused above succeeds again, and counting restarts from zero.
  EXPECT_NE(Open("C:\\good.com"), nullptr);
  EXPECT_EQ(faults.Calls(Operation::kOpen), 1);
  EXPECT_EQ(faults.Calls(Operation::kRead), 0);
}

// Workers open and read through one wrapper at once: every call is
// counted, and a rule lets exactly its calls through, whichever thread
// makes them.
TEST_F(FaultPlatformTest, CountsAndRulesHoldAcrossThreads) {
  // 4 threads of 200 opens make 800, of which 300 pass and 500 are refused. One thread makes fewer
  // opens than the rule lets through, so the limit is only reached by calls from several threads
  // together.
  constexpr int kThreads = 4;
  constexpr int kOpensEach = 200;
  constexpr int kLetThrough = 300;
  faults.FailAfter(Operation::kOpen, kLetThrough, kAccessDenied, "good");
  std::atomic<int> opened{0}, refused{0}, readRight{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kOpensEach; ++i) {
        Status status;
        auto named = WalkedEntry::UserNamed("C:\\good.com");
        auto file = faults.tree().OpenEntry(named, &status);
        if (file == nullptr) {
          // Counts only the rule's own error; an open that failed for another reason would leave
          // the total short of 500.
          refused += status.code == kAccessDenied;
          continue;
        }
        ++opened;
        char bytes[8];
        std::size_t got = 0;
        readRight += file->Read(bytes, sizeof bytes, &got).ok() && std::string_view(bytes, got) == "good";
      }
    });
  }
  // The threads use the counters by reference, and the totals are final only once all have ended.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(opened, kLetThrough);
  EXPECT_EQ(readRight, kLetThrough);
  EXPECT_EQ(refused, kThreads * kOpensEach - kLetThrough);
  EXPECT_EQ(faults.Calls(Operation::kOpen), kThreads * kOpensEach);
  // A refused open skips the read, so there is one read for each open let through.
  EXPECT_EQ(faults.Calls(Operation::kRead), kLetThrough);
}

TEST_F(FaultPlatformTest, ForwardsEverythingElse) {
  inner.QueueKeys("k");
  faults.console().Write("text");
  faults.console().SetTextColor(14);
  EXPECT_EQ(inner.transcript(), "text<14>");
  EXPECT_TRUE(faults.console().KeyWaiting());
  EXPECT_EQ(faults.console().ReadKey(), 'k');
  EXPECT_EQ(faults.tree().Separators(), inner.Separators());
  EXPECT_EQ(faults.process().UsableCores(), 1u);  // the scripted backends start with one
  // Changed on the inner platform after the first query, so the next answer shows that the wrapper
  // asks again and keeps no copy.
  inner.SetUsableCores(6);
  EXPECT_EQ(faults.process().UsableCores(), 6u);
  EXPECT_EQ(RunToExit([&] { faults.process().Exit(25); }), 25);
}

}  // namespace
}  // namespace zorv::platform
