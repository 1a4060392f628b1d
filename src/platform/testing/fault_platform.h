// A platform that forwards everything to another one (any backend) and
// makes chosen file operations and thread starts fail, so tests can provoke what a run over a
// healthy file system cannot (an unreadable file, a full disk, a failing
// close, a read that fails half-way through a classification).
//
//   MemoryPlatform memory;
//   FaultPlatform faults(memory);
//   faults.Fail(Operation::kRead, "LOVE.VBS", memory_error::kIoError);
//   faults.FailAfter(Operation::kOpen, 1, memory_error::kAccessDenied);
//
// A rule applies to the calls of its operation whose name contains
// `nameContains` (an empty text matches every name). Read, write, seek and
// close apply to files opened through this wrapper, matched by the name they
// were opened under. A rule made with FailAfter lets its first
// `callsBefore` matching calls through and fails every one after them; the
// count starts when the rule is made. A failing call does nothing and
// returns the error number as its Status (opens and locks return nullptr; Read
// reports 0 bytes, Write 0 bytes written; a failing Close still closes the
// file underneath).
//
// LimitReads makes reads short, so that a failing read can come part-way
// through a block that a caller asked for whole.
//
// Every call of every operation is counted, failing or not (Calls), so a
// test can also tell how often the code under test opened or read a file.
//
// The rules, the counts and the read limit are guarded by a mutex, so the
// wrapper may be used from several threads as platform.h allows; a test
// sets its rules before the threads start or while they run.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace zorv::platform {

enum class Operation {
  kOpen,           // OpenExisting and OpenEntry
  kCreate,         // Create, CreateNew and EnsureFile
  kAppend,         // OpenAppend
  kRead,           // File::Read
  kWrite,          // File::Write and File::AppendWhole
  kSeek,           // File::Seek
  kClose,          // File::Close
  kList,           // FindFirst and ListEntries (the name is the pattern,
                   // the directory's name and the pattern for ListEntries)
  kDelete,         // RemoveScannedFile and RemoveEntry
  kLock,           // LockFolder (the name is the folder's)
  kThreadStart,    // StartThread (no name: a rule for it names "")
};
inline constexpr int kOperationCount = 11;

class FaultPlatform : public Platform {
 public:
  explicit FaultPlatform(Platform& inner);
  FaultPlatform(const FaultPlatform&) = delete;
  FaultPlatform& operator=(const FaultPlatform&) = delete;

  // Fails every call of `op` on a matching name.
  void Fail(Operation op, std::string_view nameContains, int errorNumber) {
    FailAfter(op, 0, errorNumber, nameContains);
  }
  // Lets `callsBefore` calls of `op` on a matching name through, then fails
  // every later one.
  void FailAfter(Operation op, int callsBefore, int errorNumber, std::string_view nameContains = "");
  // Forgets every rule.
  void ClearFaults();
  // Makes every read of a file opened through this wrapper deliver at most
  // `bytes` bytes, as a pipe or a network file system may; 0 lifts the limit.
  void LimitReads(std::size_t bytes) { readLimit_ = bytes; }
  [[nodiscard]] std::size_t readLimit() const { return readLimit_; }

  // The calls of `op` made through this wrapper since it was made or since
  // ResetCalls, failed ones included.
  [[nodiscard]] int Calls(Operation op) const;
  void ResetCalls();

  // Counts a call of `op` on `name` and gives the error number it fails
  // with, or 0 when it goes through. Used by the files this wrapper opens.
  int CallFails(Operation op, std::string_view name);
  // Wraps a file the inner platform opened, or passes the open's failure on.
  std::unique_ptr<File> Wrap(std::unique_ptr<File> file, std::string_view name);

  // ---- Platform ------------------------------------------------------------
  // The process and the tree with their faults, the files with theirs, the
  // inner console as it is.
  Process& process() override { return process_; }
  Console& console() override { return inner_.console(); }
  Files& files() override { return files_; }
  Tree& tree() override { return tree_; }

 private:
  // A refused thread start gives false, as a system without threads does.
  class FaultProcess final : public ProcessWrapper {
   public:
    FaultProcess(FaultPlatform& faults, Process& inner) : ProcessWrapper(inner), faults_(faults) {}
    bool StartThread(std::function<void()> body, std::thread* thread) override;

   private:
    FaultPlatform& faults_;
  };
  class FaultFiles final : public FilesWrapper {
   public:
    FaultFiles(FaultPlatform& faults, Files& inner) : FilesWrapper(inner), faults_(faults) {}
    std::unique_ptr<DirSearch> FindFirst(std::string_view pattern, Status* status) override;
    std::unique_ptr<File> OpenExisting(std::string_view name, Access access, Share share,
                                       Status* status) override;
    std::unique_ptr<File> Create(std::string_view name, Status* status) override;
    std::unique_ptr<File> CreateNew(std::string_view name, Status* status) override;
    std::unique_ptr<File> OpenAppend(std::string_view name, Status* status) override;
    Status EnsureFile(std::string_view name, std::string_view contents) override;
    std::unique_ptr<FolderLock> LockFolder(std::string_view name, int timeoutMs,
                                           Status* status) override;
    Status RemoveEntry(std::string_view name) override;

   private:
    FaultPlatform& faults_;
  };
  class FaultTree final : public TreeWrapper {
   public:
    FaultTree(FaultPlatform& faults, Tree& inner) : TreeWrapper(inner), faults_(faults) {}
    std::unique_ptr<EntrySearch> ListEntries(WalkedEntry& directory, std::string_view pattern,
                                             TreeListing listing, Status* status) override;
    std::unique_ptr<File> OpenEntry(WalkedEntry& file, Status* status) override;
    Status RemoveScannedFile(const WalkedEntry& file, const ScannedObject* scanned) override;

   private:
    FaultPlatform& faults_;
  };

  struct Rule {
    Operation op;
    std::string nameContains;
    int errorNumber;
    int callsLeft;  // matching calls still let through
  };

  Platform& inner_;
  FaultProcess process_;
  FaultFiles files_;
  FaultTree tree_;
  mutable std::mutex mutex_;  // guards rules_ and calls_
  std::vector<Rule> rules_;
  std::array<int, kOperationCount> calls_{};
  std::atomic<std::size_t> readLimit_ = 0;
};

}  // namespace zorv::platform
