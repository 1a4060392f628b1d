/*
 * Puts a layer over another platform that makes chosen calls fail. Each faultable call first goes
 * to CallFails, which counts it and consults the rules under the mutex; a nonzero answer becomes
 * the call's error and the inner platform is not reached, except that a close is carried out
 * first. Files opened or created here come back wrapped in a FaultFile that remembers its name, so
 * its later reads and writes meet the same rules. Those files refer back to the FaultPlatform,
 * which must therefore outlive them.
 */
#include "platform/testing/fault_platform.h"

#include <algorithm>
#include <cstdlib>

namespace zorv::platform {

namespace {

void Report(Status* status, int errorNumber) {
  if (status != nullptr) *status = Status::Error(errorNumber);
}

// A file of the inner platform whose reads, writes, seeks and close may fail.
class FaultFile : public File {
 public:
  FaultFile(FaultPlatform& faults, std::unique_ptr<File> inner, std::string name)
      : faults_(faults), inner_(std::move(inner)), name_(std::move(name)) {}

  Status Read(void* buffer, std::size_t length, std::size_t* got) override {
    // 0 from CallFails means "no fault", so a rule made with error number 0 would let its calls
    // through.
    if (int e = faults_.CallFails(Operation::kRead, name_); e != 0) {
      *got = 0;
      return Status::Error(e);
    }
    // The request is shortened, not the result, so the inner file advances only by what is
    // delivered. With a limit of 4, a ReadFully of 10 available bytes takes three counted reads of
    // 4, 4 and 2; a rule that lets one read through then fails the second, with 4 bytes already
    // delivered.
    if (faults_.readLimit() != 0) length = std::min(length, faults_.readLimit());
    return inner_->Read(buffer, length, got);
  }
  Status Write(const void* buffer, std::size_t length, std::size_t* written) override {
    if (int e = faults_.CallFails(Operation::kWrite, name_); e != 0) {
      // Unlike `got` in Read, `written` may be null.
      if (written != nullptr) *written = 0;
      return Status::Error(e);
    }
    return inner_->Write(buffer, length, written);
  }
  Status AppendWhole(const void* buffer, std::size_t length) override {
    if (int e = faults_.CallFails(Operation::kWrite, name_); e != 0) return Status::Error(e);
    return inner_->AppendWhole(buffer, length);
  }
  Status Seek(std::int64_t offset) override {
    if (int e = faults_.CallFails(Operation::kSeek, name_); e != 0) return Status::Error(e);
    return inner_->Seek(offset);
  }
  Status Size(std::int64_t* size) override { return inner_->Size(size); }
  Status Close() override {
    // The inner file is closed before the rules are asked, so an injected failure leaves nothing
    // open; its error replaces whatever the inner close returned.
    const Status closed = inner_->Close();
    if (int e = faults_.CallFails(Operation::kClose, name_); e != 0) return Status::Error(e);
    return closed;
  }
  [[nodiscard]] std::optional<ScannedObject> Scanned() const override { return inner_->Scanned(); }

 private:
  FaultPlatform& faults_;
  std::unique_ptr<File> inner_;
  std::string name_;
};

}  // namespace

// The parts receive `*this` before the mutex, rules and counts are constructed, as those are
// declared after them. Their constructors may keep the reference but must not call CallFails
// through it.
FaultPlatform::FaultPlatform(Platform& inner)
    : inner_(inner),
      process_(*this, inner.process()),
      files_(*this, inner.files()),
      tree_(*this, inner.tree()) {}

void FaultPlatform::FailAfter(Operation op, int callsBefore, int errorNumber,
                              std::string_view nameContains) {
  const std::lock_guard<std::mutex> locked(mutex_);
  rules_.push_back(Rule{op, std::string(nameContains), errorNumber, callsBefore});
}

void FaultPlatform::ClearFaults() {
  const std::lock_guard<std::mutex> locked(mutex_);
  rules_.clear();
}

int FaultPlatform::Calls(Operation op) const {
  const std::lock_guard<std::mutex> locked(mutex_);
  // The enumerator's value is the index, so kOperationCount has to grow with Operation.
  return calls_[static_cast<std::size_t>(op)];
}

void FaultPlatform::ResetCalls() {
  const std::lock_guard<std::mutex> locked(mutex_);
  // Only the counts restart: a rule keeps the calls it has left, so resetting does not rewind a
  // FailAfter.
  calls_.fill(0);
}

int FaultPlatform::CallFails(Operation op, std::string_view name) {
  const std::lock_guard<std::mutex> locked(mutex_);
  ++calls_[static_cast<std::size_t>(op)];
  int error = 0;
  // The loop runs on after an error is found, so that every matching rule counts this call. Take
  // rule A with one call left and error 13, then rule B with none left and error 5: the first call
  // lowers A to 0 and fails with 5, the second fails with 13, because the earliest exhausted rule
  // wins.
  for (Rule& rule : rules_) {
    // Finding an empty text succeeds at position 0, which is how a rule without a name matches
    // every call, even one whose own name is empty.
    if (rule.op != op || name.find(rule.nameContains) == std::string_view::npos) continue;
    if (rule.callsLeft > 0) {
      --rule.callsLeft;
    } else if (error == 0) {
      error = rule.errorNumber;
    }
  }
  return error;
}

std::unique_ptr<File> FaultPlatform::Wrap(std::unique_ptr<File> file, std::string_view name) {
  // A failed open stays null for the caller to see; a wrapper around null would crash at its first
  // forwarded call.
  if (file == nullptr) return nullptr;
  return std::make_unique<FaultFile>(*this, std::move(file), std::string(name));
}

std::unique_ptr<DirSearch> FaultPlatform::FaultFiles::FindFirst(std::string_view pattern, Status* status) {
  if (int e = faults_.CallFails(Operation::kList, pattern); e != 0) {
    Report(status, e);
    return nullptr;
  }
  return FilesWrapper::FindFirst(pattern, status);
}

std::unique_ptr<EntrySearch> FaultPlatform::FaultTree::ListEntries(WalkedEntry& directory,
                                                        std::string_view pattern,
                                                        TreeListing listing, Status* status) {
  // Directory name and pattern are joined into one text, so a rule can match either part or a
  // stretch across both.
  if (int e = faults_.CallFails(Operation::kList, directory.name() + std::string(pattern)); e != 0) {
    Report(status, e);
    return nullptr;
  }
  return TreeWrapper::ListEntries(directory, pattern, listing, status);
}

std::unique_ptr<File> FaultPlatform::FaultFiles::OpenExisting(std::string_view name, Access access,
                                                  Share share, Status* status) {
  if (int e = faults_.CallFails(Operation::kOpen, name); e != 0) {
    Report(status, e);
    return nullptr;
  }
  return faults_.Wrap(FilesWrapper::OpenExisting(name, access, share, status), name);
}

std::unique_ptr<File> FaultPlatform::FaultTree::OpenEntry(WalkedEntry& file, Status* status) {
  if (int e = faults_.CallFails(Operation::kOpen, file.name()); e != 0) {
    Report(status, e);
    return nullptr;
  }
  return faults_.Wrap(TreeWrapper::OpenEntry(file, status), file.name());
}

std::unique_ptr<File> FaultPlatform::FaultFiles::Create(std::string_view name, Status* status) {
  if (int e = faults_.CallFails(Operation::kCreate, name); e != 0) {
    Report(status, e);
    return nullptr;
  }
  return faults_.Wrap(FilesWrapper::Create(name, status), name);
}

std::unique_ptr<File> FaultPlatform::FaultFiles::CreateNew(std::string_view name, Status* status) {
  if (int e = faults_.CallFails(Operation::kCreate, name); e != 0) {
    Report(status, e);
    return nullptr;
  }
  return faults_.Wrap(FilesWrapper::CreateNew(name, status), name);
}

std::unique_ptr<File> FaultPlatform::FaultFiles::OpenAppend(std::string_view name, Status* status) {
  if (int e = faults_.CallFails(Operation::kAppend, name); e != 0) {
    Report(status, e);
    return nullptr;
  }
  return faults_.Wrap(FilesWrapper::OpenAppend(name, status), name);
}

Status FaultPlatform::FaultFiles::EnsureFile(std::string_view name, std::string_view contents) {
  // No File is handed back here, so there is nothing to wrap, and the error is returned directly.
  if (int e = faults_.CallFails(Operation::kCreate, name); e != 0) return Status::Error(e);
  return FilesWrapper::EnsureFile(name, contents);
}

Status FaultPlatform::FaultTree::RemoveScannedFile(const WalkedEntry& file, const ScannedObject* scanned) {
  if (int e = faults_.CallFails(Operation::kDelete, file.name()); e != 0) return Status::Error(e);
  return TreeWrapper::RemoveScannedFile(file, scanned);
}

std::unique_ptr<FolderLock> FaultPlatform::FaultFiles::LockFolder(std::string_view name, int timeoutMs,
                                                      Status* status) {
  // An injected refusal comes at once, without waiting for `timeoutMs`.
  if (int e = faults_.CallFails(Operation::kLock, name); e != 0) {
    Report(status, e);
    return nullptr;
  }
  return FilesWrapper::LockFolder(name, timeoutMs, status);
}

Status FaultPlatform::FaultFiles::RemoveEntry(std::string_view name) {
  if (int e = faults_.CallFails(Operation::kDelete, name); e != 0) return Status::Error(e);
  return FilesWrapper::RemoveEntry(name);
}

bool FaultPlatform::FaultProcess::StartThread(std::function<void()> body, std::thread* thread) {
  // The result is a bool, so the rule's error number is dropped and only its being nonzero counts.
  // `body` has not run when this gives false, which leaves the work to the caller.
  if (faults_.CallFails(Operation::kThreadStart, "") != 0) return false;
  return ProcessWrapper::StartThread(std::move(body), thread);
}

}  // namespace zorv::platform
