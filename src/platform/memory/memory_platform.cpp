/*
 * Answers file calls from a tree of nodes held in memory instead of a disk. A call takes the
 * shared mutex, has the tree turn a name into a node, checks what stands there, and then works on
 * that node's bytes or attributes, or returns a number from memory_error. Calls of the Platform
 * interface look names up with kHost and report a Status; the helpers for tests use kExact and
 * mostly throw on failure. An open file shares its bytes, the mutex and the size limit with the
 * platform. Listings mark their entries with how much of the name the user gave, and later
 * listings, opens and deletions of those entries read that mark back.
 */
#include "platform/memory/memory_platform.h"

#include <algorithm>
#include <stdexcept>

#include "common/ascii_case.h"
#include "common/utf8_text.h"

#include "platform/listed_search.h"

namespace zorv::platform {

namespace {

// The entries of a listing: how much of their names the user named.
struct MemoryPlace final : EntryPlace {
  explicit MemoryPlace(std::size_t trusted) : trustedPrefix(trusted) {}
  // A count of bytes from the start of the name, in the form MemoryTree::Locate takes as its last
  // argument.
  std::size_t trustedPrefix;
};

// A listing whose files leave their looks to their opens.
class LooksLeftToOpens final : public EntrySearch {
 public:
  // `listed` must not be nullptr, as Next calls it unchecked; ListEntries returns before wrapping
  // when a listing is empty.
  explicit LooksLeftToOpens(std::unique_ptr<EntrySearch> listed) : listed_(std::move(listed)) {}
  bool Next(WalkedEntry* entry) override {
    if (!listed_->Next(entry)) return false;
    EntryAccess::LeaveLookToOpen(entry);
    return true;
  }

 private:
  std::unique_ptr<EntrySearch> listed_;
};

// The part of a walked entry's name that the user named, as
// MemoryTree::Locate takes it: all of a user-named one.
std::size_t TrustedPrefixOf(const WalkedEntry& entry) {
  // The cast relies on ListEntries, which gives the entries of this backend a MemoryPlace and no
  // other kind. The pointer is only borrowed: the entry goes on sharing its place.
  const auto* place = static_cast<const MemoryPlace*>(EntryAccess::Place(entry).get());
  // No place means that no listing produced the entry, so npos makes the whole name count as the
  // user's.
  return place == nullptr ? std::string_view::npos : place->trustedPrefix;
}

// An open file of the tree: its bytes (shared with the entry) and a position.
class MemoryFile : public File {
 public:
  // The shared pointers keep the mutex, the limit and the bytes alive for as long as the file is,
  // whatever becomes of the entry it was opened from.
  MemoryFile(std::shared_ptr<std::mutex> treeMutex,
             std::shared_ptr<const std::optional<std::uint64_t>> sizeLimit,
             std::shared_ptr<MemoryContents> contents, bool read, bool write, bool append)
      : treeMutex_(std::move(treeMutex)),
        sizeLimit_(std::move(sizeLimit)),
        contents_(std::move(contents)),
        read_(read),
        write_(write),
        append_(append) {}

  Status Read(void* buffer, std::size_t length, std::size_t* got) override {
    // Reads and writes through different open files of one entry meet in the same MemoryContents,
    // so even a read needs the mutex.
    const std::lock_guard<std::mutex> locked(*treeMutex_);
    *got = 0;
    // Close clears `read_` as it drops the bytes, so this test also keeps a read after Close from
    // reaching a null `contents_`.
    if (!read_) return Status::Error(memory_error::kBadDescriptor);
    *got = contents_->Read(position_, buffer, length);
    // At or past the end the contents deliver 0 bytes, so the position stays and the read still
    // succeeds.
    position_ += *got;
    return Status::Ok();
  }
  Status Write(const void* buffer, std::size_t length, std::size_t* written) override {
    const std::lock_guard<std::mutex> locked(*treeMutex_);
    std::size_t stored = 0;
    // The count goes through a local because `written` may be nullptr, while WriteLocked needs
    // somewhere to put it.
    const Status status = WriteLocked(buffer, length, &stored);
    if (written != nullptr) *written = stored;
    return status;
  }
  // The platform's mutex is the lock every appender takes: a write that
  // fails is cut off again before anyone else writes.
  Status AppendWhole(const void* buffer, std::size_t length) override {
    const std::lock_guard<std::mutex> locked(*treeMutex_);
    // A file opened for plain writing is refused here, since its position need not be the end of
    // the file.
    if (!append_) return Status::Error(memory_error::kBadDescriptor);
    // Taken under the same lock as the write, so it is exactly the end at which WriteLocked will
    // start.
    const std::uint64_t before = contents_->size();
    std::size_t stored = 0;
    const Status status = WriteLocked(buffer, length, &stored);
    // With a limit of 100 and a file of 90 bytes, appending 20 stores 10 and fails; cutting back
    // to 90 removes the torn part. The position left at 100 does no harm, as the next append moves
    // it to the end again.
    if (!status.ok()) contents_->Resize(before);
    return status;
  }
  Status Seek(std::int64_t offset) override {
    const std::lock_guard<std::mutex> locked(*treeMutex_);
    if (!open()) return Status::Error(memory_error::kBadDescriptor);
    // Only negative offsets are refused. A position past the end is allowed: reads there give 0
    // bytes, and writing bytes there leaves a gap that reads as zeros.
    if (offset < 0) return Status::Error(memory_error::kInvalidArgument);
    position_ = static_cast<std::uint64_t>(offset);
    return Status::Ok();
  }
  Status Size(std::int64_t* size) override {
    const std::lock_guard<std::mutex> locked(*treeMutex_);
    if (!open()) return Status::Error(memory_error::kBadDescriptor);
    *size = static_cast<std::int64_t>(contents_->size());
    return Status::Ok();
  }
  Status Close() override {
    const std::lock_guard<std::mutex> locked(*treeMutex_);
    // A second Close ends here with kBadDescriptor.
    if (!open()) return Status::Error(memory_error::kBadDescriptor);
    read_ = write_ = false;
    // Drops this file's share of the bytes only; the tree's node has its own share and keeps them.
    contents_.reset();
    return Status::Ok();
  }
  // Needs no lock: Open sets the value before the caller gets the file, and Close leaves it in
  // place, so it can still be asked for after closing.
  [[nodiscard]] std::optional<ScannedObject> Scanned() const override { return scanned_; }
  void SetScanned(ScannedObject scanned) { scanned_ = std::move(scanned); }

 private:
  [[nodiscard]] bool open() const { return contents_ != nullptr; }

  // Writes at the position (at the end when appending), as far as the
  // limit of a file's size lets it; the caller holds the tree's mutex.
  Status WriteLocked(const void* buffer, std::size_t length, std::size_t* stored) {
    *stored = 0;
    // Also stops a write after Close, which clears `write_`.
    if (!write_) return Status::Error(memory_error::kBadDescriptor);
    // The end is looked up for each write, because another open file may have extended the
    // contents since the last one.
    if (append_) position_ = contents_->size();
    std::size_t fits = length;
    if (const std::optional<std::uint64_t>& limit = *sizeLimit_; limit) {
      // The comparison comes first because the numbers are unsigned: at position 120 with a limit
      // of 100 the subtraction would wrap to a huge room instead of 0.
      const std::uint64_t room = position_ >= *limit ? 0 : *limit - position_;
      // With a limit of 100, position 95 and 10 bytes to write, the room is 5, so 5 bytes are
      // stored and the call ends with kFileTooBig.
      fits = static_cast<std::size_t>(std::min<std::uint64_t>(length, room));
    }
    // What fits stays in the file even when the write falls short; only AppendWhole takes it back.
    // When nothing fits, the empty write changes nothing, not even the size.
    contents_->Write(position_, std::string_view(static_cast<const char*>(buffer), fits));
    position_ += fits;
    *stored = fits;
    return fits == length ? Status::Ok() : Status::Error(memory_error::kFileTooBig);
  }

  std::shared_ptr<std::mutex> treeMutex_;      // the platform's, which guards the bytes
  // Points to the platform's own setting and is read at each write, so a limit changed by
  // LimitFileSize also binds files that are already open.
  std::shared_ptr<const std::optional<std::uint64_t>> sizeLimit_;  // the platform's
  std::shared_ptr<MemoryContents> contents_;  // nullptr once closed
  bool read_, write_, append_;
  std::uint64_t position_ = 0;
  std::optional<ScannedObject> scanned_;  // for a walked file's open
};

// A lock of the memory backend: its folder stays in the table while it lives.
class MemoryFolderLock final : public FolderLock {
 public:
  // LockFolder calls this with the platform's mutex held, after finding that the folder is not in
  // the table; an entry therefore stands for exactly one lock.
  MemoryFolderLock(const std::shared_ptr<std::set<const MemoryNode*>>& table,
                   const MemoryNode* folder)
      : table_(table), folder_(folder) {
    table->insert(folder);
  }
  ~MemoryFolderLock() override {
    // The weak pointer lets a lock outlive the table: there is then nothing left to release.
    if (auto table = table_.lock()) table->erase(folder_);
  }

 private:
  std::weak_ptr<std::set<const MemoryNode*>> table_;
  // Serves only as a key of the table and is never dereferenced.
  const MemoryNode* folder_;
};

// Ends a test whose setup is wrong. Contents("A") on a missing file throws with the text
// MemoryPlatform::Contents("A") fails with error 2. As it never returns, the helpers may use the
// node right after their check.
[[noreturn]] void HelperFails(const char* helper, std::string_view name, Status status) {
  throw std::logic_error(std::string("MemoryPlatform::") + helper + "(\"" + std::string(name) +
                         "\") fails with error " + std::to_string(status.code));
}

}  // namespace

MemoryPlatform::MemoryPlatform(NamingProfile profile) : tree_(profile) {}

void MemoryPlatform::ShowName(std::string_view name, std::string* shown) const {
  // A POSIX file name may hold control bytes that a terminal would act on, so the other branch
  // filters them; Win32 names are shown as they are.
  if (profile() == NamingProfile::kWin32) {
    shown->assign(name);
  } else {
    common::WithoutTerminalControls(name, shown);
  }
}

std::string MemoryPlatform::HostSpelling(std::string_view typed) {
  // The same in both profiles: the naming profile does not enter into it.
  return common::UpperAscii(typed);
}

std::string_view MemoryPlatform::Separators() const {
  // Both profiles list the same three characters in a different order, the one
  // DirectorySeparator() returns coming first; keep the two methods in step.
  return profile() == NamingProfile::kWin32 ? "\\:/" : "/\\:";
}

char MemoryPlatform::DirectorySeparator() const {
  // ListEntries has this put at the end of a listed directory's name, so the names of the entries
  // below it follow by appending.
  return profile() == NamingProfile::kWin32 ? '\\' : '/';
}

// ---- the tree, for tests ---------------------------------------------------

void MemoryPlatform::AddDirectory(std::string_view name, std::uint32_t attributes) {
  const std::lock_guard<std::mutex> locked(*mutex_);
  MemoryNode* directory = nullptr;
  if (Status s = tree_.MakeDirectories(name, &directory); !s.ok()) HelperFails("AddDirectory", name, s);
  // Bits outside kStoredAttributes are dropped without an error.
  directory->attributes = attributes & MemoryNode::kStoredAttributes;
}

void MemoryPlatform::AddFile(std::string_view name, std::string_view contents,
                             std::uint32_t attributes) {
  std::string_view directoryName, leaf;
  // No lock is taken here, because AddFileNamed takes it and a std::mutex must not be locked twice
  // by one thread.
  tree_.SplitPattern(name, &directoryName, &leaf);
  AddFileNamed(directoryName, leaf, contents, attributes);
}

void MemoryPlatform::AddFileNamed(std::string_view directoryName, std::string_view leaf,
                                  std::string_view contents, std::uint32_t attributes) {
  const std::lock_guard<std::mutex> locked(*mutex_);
  std::string name(directoryName);
  // An empty directory name gets no separator, which would turn a relative name into one that
  // starts at a root.
  if (!name.empty() && name.back() != '/' && name.back() != '\\' && name.back() != ':') name += '/';
  // Tells Locate where the user's part ends, so that the leaf is found by its spelling. "C:\X" and
  // "A.TXT" make "C:\X/A.TXT" with leafStart 5.
  const std::size_t leafStart = name.size();
  name += leaf;
  MemoryNode* directory = nullptr;
  // The folders are made before the lookup, which is to find the leaf's place inside them. A
  // failure later on leaves them in the tree.
  if (Status s = tree_.MakeDirectories(directoryName, &directory); !s.ok()) {
    HelperFails("AddFile", name, s);
  }
  MemoryLocation location;
  if (Status s = tree_.Locate(name, MemoryTree::Lookup::kExact, &location, leafStart); !s.ok()) {
    HelperFails("AddFile", name, s);
  }
  MemoryNode* file = location.node;
  if (file == nullptr) {
    file = tree_.AddEntry(directory, std::move(location.leaf), false, attributes);
  } else if (file->directory || leaf.empty()) {
    // A test that asks for a file where a directory stands gets an exception, and the directory
    // stays as it was.
    HelperFails("AddFile", name, Status::Error(memory_error::kIsDirectory));
  }
  file->attributes = attributes & MemoryNode::kStoredAttributes;
  // Without the cut, 4 new bytes over 10 old ones would leave the last 6 old bytes behind. The
  // contents object itself is kept, so files already open on it see the new bytes.
  file->contents->Resize(0);
  file->contents->Write(0, contents);
}

// The caller holds the mutex and uses the node under that same lock. The result is never nullptr
// and never a directory.
MemoryNode* MemoryPlatform::HelperFile(std::string_view name, const char* helper) const {
  MemoryLocation location;
  Status status = tree_.Locate(name, MemoryTree::Lookup::kExact, &location);
  if (status.ok() && location.node == nullptr) status = Status::Error(memory_error::kNoEntry);
  // Each check runs only while the status is still good, so a missing node is not dereferenced
  // here.
  if (status.ok() && location.node->directory) status = Status::Error(memory_error::kIsDirectory);
  if (!status.ok()) HelperFails(helper, name, status);
  return location.node;
}

void MemoryPlatform::SetFileSize(std::string_view name, std::uint64_t size) {
  const std::lock_guard<std::mutex> locked(*mutex_);
  // Neither the size limit nor the read-only attribute is consulted. Growing stores no bytes, so a
  // test can have a file of many gigabytes at little cost.
  HelperFile(name, "SetFileSize")->contents->Resize(size);
}

void MemoryPlatform::LimitFileSize(std::optional<std::uint64_t> bytes) {
  // An empty optional lifts the limit. Files already larger are not cut; they only refuse to take
  // more bytes past it.
  const std::lock_guard<std::mutex> locked(*mutex_);
  *sizeLimit_ = bytes;
}

void MemoryPlatform::WriteAt(std::string_view name, std::uint64_t offset, std::string_view bytes) {
  const std::lock_guard<std::mutex> locked(*mutex_);
  // Works on the contents directly, past the size limit, the read-only attribute and the positions
  // of open files.
  HelperFile(name, "WriteAt")->contents->Write(offset, bytes);
}

void MemoryPlatform::SetWorkingDirectory(std::string_view name) {
  const std::lock_guard<std::mutex> locked(*mutex_);
  MemoryNode* directory = nullptr;
  if (Status s = tree_.LocateDirectory(name, MemoryTree::Lookup::kExact, &directory); !s.ok()) {
    HelperFails("SetWorkingDirectory", name, s);
  }
  tree_.SetWorkingDirectory(directory);
}

bool MemoryPlatform::Exists(std::string_view name) const {
  const std::lock_guard<std::mutex> locked(*mutex_);
  MemoryLocation location;
  // A directory counts as existing. A lookup that fails, for instance on a missing folder, gives
  // false here, where the other helpers throw.
  return tree_.Locate(name, MemoryTree::Lookup::kExact, &location).ok() && location.node != nullptr;
}

std::string MemoryPlatform::Contents(std::string_view name) const {
  const std::lock_guard<std::mutex> locked(*mutex_);
  const MemoryContents& contents = *HelperFile(name, "Contents")->contents;
  // Allocates the full declared size, gaps included, so this is not for a file that SetFileSize
  // made huge.
  std::string bytes(static_cast<std::size_t>(contents.size()), '\0');
  contents.Read(0, bytes.data(), bytes.size());
  return bytes;
}

std::uint32_t MemoryPlatform::Attributes(std::string_view name) const {
  const std::lock_guard<std::mutex> locked(*mutex_);
  MemoryLocation location;
  // Does its own lookup instead of calling HelperFile, which would refuse a directory.
  Status status = tree_.Locate(name, MemoryTree::Lookup::kExact, &location);
  if (status.ok() && location.node == nullptr) status = Status::Error(memory_error::kNoEntry);
  if (!status.ok()) HelperFails("Attributes", name, status);
  return tree_.AttributesOf(location.node, location.leaf);
}

void MemoryPlatform::HoldFolderLockElsewhere(std::string_view name,
                                             std::optional<int> releasedAfterMs) {
  const std::lock_guard<std::mutex> locked(*mutex_);
  MemoryNode* folder = nullptr;
  if (Status s = tree_.LocateDirectory(name, MemoryTree::Lookup::kExact, &folder); !s.ok()) {
    HelperFails("HoldFolderLockElsewhere", name, s);
  }
  // A second call for the same folder replaces the first. An empty `releasedAfterMs` means that
  // the other holder never lets go.
  lockedElsewhere_[folder] = releasedAfterMs;
}

bool MemoryPlatform::FolderLocked(std::string_view name) const {
  const std::lock_guard<std::mutex> locked(*mutex_);
  MemoryNode* folder = nullptr;
  if (Status s = tree_.LocateDirectory(name, MemoryTree::Lookup::kExact, &folder); !s.ok()) {
    HelperFails("FolderLocked", name, s);
  }
  // A hold from elsewhere counts until a LockFolder call has waited it out, as no real time passes
  // for it.
  return lockedHere_->contains(folder) || lockedElsewhere_.contains(folder);
}

// ---- Platform --------------------------------------------------------------

void MemoryPlatform::ArgumentsChanged() {
  const std::lock_guard<std::mutex> locked(*mutex_);
  tree_.SetTypedArguments(TypedArguments());
}

std::unique_ptr<DirSearch> MemoryPlatform::FindFirst(std::string_view pattern, Status* status) {
  const std::lock_guard<std::mutex> locked(*mutex_);
  std::string_view directoryName, last;
  tree_.SplitPattern(pattern, &directoryName, &last);
  // A pattern that ends with a separator names no entry, which is reported as an error and not as
  // an empty listing.
  if (last.empty()) {
    SetStatus(status, Status::Error(memory_error::kNoEntry));
    return nullptr;
  }
  if (HasWildcards(last)) {
    MemoryNode* directory = nullptr;
    if (Status s = tree_.LocateDirectory(directoryName, MemoryTree::Lookup::kHost, &directory);
        !s.ok()) {
      SetStatus(status, s);
      return nullptr;
    }
    // The entries are copied out of the tree under the lock, so the search runs without it and
    // later changes to the tree do not show in it. A listing without a match gives nullptr with
    // status 0.
    return SearchOver(tree_.List(directory, last), status);
  }
  MemoryLocation location;
  Status found = tree_.Locate(pattern, MemoryTree::Lookup::kHost, &location);
  // Without wildcards a missing name is error 2, unlike a wildcard pattern that matches nothing,
  // which leaves the status at 0.
  if (found.ok() && location.node == nullptr) found = Status::Error(memory_error::kNoEntry);
  if (!found.ok()) {
    SetStatus(status, found);
    return nullptr;
  }
  std::vector<DirEntry> entries;
  entries.push_back(tree_.EntryOf(location.node, location.leaf));
  return SearchOver(std::move(entries), status);
}

std::unique_ptr<EntrySearch> MemoryPlatform::ListEntries(WalkedEntry& directory,
                                                         std::string_view pattern,
                                                         TreeListing listing, Status* status) {
  const std::lock_guard<std::mutex> locked(*mutex_);
  // For a directory the user named this is npos, which its entries must not inherit, or their own
  // names would count as the user's too. They get the length of the directory's name instead:
  // below "C:\DATA\" it is 8, and it stays 8 for everything found deeper, such as
  // "C:\DATA\SUB\A.TXT".
  const std::size_t trustedPrefix = TrustedPrefixOf(directory);
  MemoryLocation location;
  Status found = tree_.Locate(directory.name(), MemoryTree::Lookup::kHost, &location, trustedPrefix);
  if (found.ok() && location.node == nullptr) found = Status::Error(memory_error::kNoEntry);
  // Tested only once the node is known to exist; the order of these lines keeps the null node from
  // being dereferenced.
  if (found.ok() && !location.node->directory) found = Status::Error(memory_error::kNotDirectory);
  if (!found.ok()) {
    SetStatus(status, found);
    return nullptr;
  }
  // What is listed below is the walk's: found by its spelling, below what
  // the user named.
  auto place = std::make_shared<MemoryPlace>(
      EntryAccess::UserNamed(directory) ? directory.name().size() : trustedPrefix);
  auto listed = EntriesOver(tree_.List(location.node, pattern), listing, directory.name(),
                            std::move(place), DirectorySeparator(), status);
  // A listing of directories is never wrapped, because OpenEntry refuses directories and no open
  // would follow.
  if (listed == nullptr || !looksLeftToOpens_ || listing != TreeListing::kFiles) return listed;
  return std::make_unique<LooksLeftToOpens>(std::move(listed));
}

std::unique_ptr<File> MemoryPlatform::Open(std::string_view name, const OpenMode& mode,
                                           Status* status, bool walked,
                                           std::size_t trustedPrefix) {
  // Held from the lookup to the end, so no other thread can add or remove the entry between the
  // checks and the open.
  const std::lock_guard<std::mutex> locked(*mutex_);
  MemoryLocation location;
  Status result = tree_.Locate(name, MemoryTree::Lookup::kHost, &location, trustedPrefix);
  MemoryNode* file = location.node;
  if (result.ok()) {
    if (file == nullptr) {
      if (!mode.create) result = Status::Error(memory_error::kNoEntry);
    } else if (mode.existing == Existing::kRefuse) {
      // Comes before the tests for a directory and for read-only, so CreateNew answers kExists
      // whatever kind of entry is there.
      result = Status::Error(memory_error::kExists);
    } else if (file->directory) {
      result = Status::Error(memory_error::kIsDirectory);
    } else if (mode.write && (file->attributes & kAttrReadOnly) != 0) {
      // Tested before any truncation, so a refused Create leaves the read-only file's bytes alone.
      result = Status::Error(memory_error::kAccessDenied);
    }
  }
  SetStatus(status, result);
  // All refusals end here; the tree is changed only below this line.
  if (!result.ok()) return nullptr;
  if (file == nullptr) {
    file = tree_.AddEntry(location.directory, std::move(location.leaf), false, kAttrArchive);
  } else if (mode.existing == Existing::kTruncate) {
    // Empties the shared contents, so files already open on this entry find it empty as well.
    file->contents->Resize(0);
  }
  auto opened = std::make_unique<MemoryFile>(mutex_, sizeLimit_, file->contents, mode.read,
                                             mode.write, mode.append);
  // A walked file is found again by its name: no directory is held.
  if (walked) opened->SetScanned({{0, file->serial}, nullptr});
  return opened;
}

std::unique_ptr<File> MemoryPlatform::OpenExisting(std::string_view name, Access access, Share,
                                                   Status* status) {
  const bool read = access != Access::kWrite;
  const bool write = access != Access::kRead;
  // The flags stand in the order read, write, append, create. The sharing mode has no effect here.
  return Open(name, {read, write, false, false, Existing::kOpen}, status);
}

// Takes no lock itself: the caller holds the mutex and must keep it for as long as it uses
// `location`. After Ok the node is set and is a file.
Status MemoryPlatform::LocateWalkedFile(std::string_view name, std::size_t trustedPrefix,
                                        MemoryLocation* location) {
  if (Status s = tree_.Locate(name, MemoryTree::Lookup::kHost, location, trustedPrefix); !s.ok()) {
    return s;
  }
  if (location->node == nullptr) return Status::Error(memory_error::kNoEntry);
  if (location->node->directory) return Status::Error(memory_error::kIsDirectory);
  return Status::Ok();
}

std::unique_ptr<File> MemoryPlatform::OpenEntry(WalkedEntry& file, Status* status) {
  // Open has released the mutex by the time it returns, so the opened file's methods can take it
  // again here.
  auto opened = Open(file.name(), {true, false, false, false, Existing::kOpen}, status, true,
                     TrustedPrefixOf(file));
  std::int64_t size = 0;
  EntryAccess::RecordLook(file, opened != nullptr && opened->Size(&size).ok(),
                          static_cast<std::uint64_t>(size));
  return opened;
}

std::unique_ptr<File> MemoryPlatform::Create(std::string_view name, Status* status) {
  // The file is opened for writing only: a Read on it fails with kBadDescriptor. CreateNew is the
  // call for reading back what was written.
  return Open(name, {false, true, false, true, Existing::kTruncate}, status);
}

std::unique_ptr<File> MemoryPlatform::CreateNew(std::string_view name, Status* status) {
  return Open(name, {true, true, false, true, Existing::kRefuse}, status);
}

std::unique_ptr<File> MemoryPlatform::OpenAppend(std::string_view name, Status* status) {
  // Never creates the file, so a caller that may be the first to append calls EnsureFile before.
  // The append flag is what AppendWhole asks for.
  return Open(name, {false, true, true, false, Existing::kOpen}, status);
}

Status MemoryPlatform::EnsureFile(std::string_view name, std::string_view contents) {
  const std::lock_guard<std::mutex> locked(*mutex_);
  MemoryLocation location;
  if (Status s = tree_.Locate(name, MemoryTree::Lookup::kHost, &location); !s.ok()) return s;
  // Anything of that name will do, even a directory; it is left untouched, and a later open
  // reports what is wrong with it.
  if (location.node != nullptr) return Status::Ok();
  // The file is made whole or not at all, as a host's temporary file that
  // the limit cuts short is never linked into place.
  if (*sizeLimit_ && contents.size() > **sizeLimit_) {
    // Refused before an entry is made, so no cut or empty file is left behind. Contents exactly as
    // long as the limit still fit.
    return Status::Error(memory_error::kFileTooBig);
  }
  MemoryNode* file =
      tree_.AddEntry(location.directory, std::move(location.leaf), false, kAttrArchive);
  // Runs under the same lock as AddEntry, so no other thread finds the entry while it is still
  // empty.
  file->contents->Write(0, contents);
  return Status::Ok();
}

Status MemoryPlatform::SetAttributes(std::string_view name, std::uint32_t attributes) {
  const std::lock_guard<std::mutex> locked(*mutex_);
  MemoryLocation location;
  if (Status s = tree_.Locate(name, MemoryTree::Lookup::kHost, &location); !s.ok()) return s;
  if (location.node == nullptr) return Status::Error(memory_error::kNoEntry);
  tree_.StoreAttributes(location.node, attributes);
  return Status::Ok();
}

Status MemoryPlatform::RemoveScannedFile(const WalkedEntry& file, const ScannedObject* scanned) {
  // A scan that read nothing deletes nothing, as a vanished file.
  if (scanned == nullptr) return Status::Error(memory_error::kNoEntry);
  const std::lock_guard<std::mutex> locked(*mutex_);
  MemoryLocation location;
  if (Status s = LocateWalkedFile(file.name(), TrustedPrefixOf(file), &location); !s.ok()) return s;
  // Another file may have taken the name since the scan. Its serial differs, so it is kept, and
  // the answer is the same as for a file that has vanished.
  if (location.node->serial != scanned->identity.object) {
    return Status::Error(memory_error::kNoEntry);
  }
  // The read-only attribute does not stop the deletion: it is never tested here, and archive alone
  // replaces what was set.
  tree_.StoreAttributes(location.node, kAttrArchive);
  // A file still open keeps its share of the bytes and can go on using them.
  tree_.RemoveEntry(location.directory, location.leaf);
  return Status::Ok();
}

std::unique_ptr<FolderLock> MemoryPlatform::LockFolder(std::string_view name, int timeoutMs,
                                                       Status* status) {
  const std::lock_guard<std::mutex> locked(*mutex_);
  MemoryNode* folder = nullptr;
  if (Status s = tree_.LocateDirectory(name, MemoryTree::Lookup::kHost, &folder); !s.ok()) {
    SetStatus(status, s);
    return nullptr;
  }
  bool held = lockedHere_->contains(folder);
  if (auto other = lockedElsewhere_.find(folder); !held && other != lockedElsewhere_.end()) {
    const std::optional<int> releasedAfterMs = other->second;
    // No one really waits; the times are only compared. A lock released after 300 ms is taken with
    // a timeout of 300 or 500, which adds 300 to the wait and forgets the other holder. With a
    // timeout of 200 the call fails and adds 200, and the next call again meets the full 300.
    held = !releasedAfterMs || *releasedAfterMs > timeoutMs;
    if (!held) {
      lockWaitMs_ += *releasedAfterMs;
      lockedElsewhere_.erase(other);
    }
  }
  if (held) {
    // A lock object of this platform is handled the same way: the whole timeout is counted at
    // once, without sleeping, since nothing could release the lock during the call.
    lockWaitMs_ += timeoutMs;
    SetStatus(status, Status::Error(memory_error::kWouldBlock));
    return nullptr;
  }
  SetStatus(status, Status::Ok());
  // The constructor enters the folder in the table while the mutex is still held, so two callers
  // cannot both find it free.
  return std::make_unique<MemoryFolderLock>(lockedHere_, folder);
}

Status MemoryPlatform::RemoveEntry(std::string_view name) {
  const std::lock_guard<std::mutex> locked(*mutex_);
  MemoryLocation location;
  if (Status s = tree_.Locate(name, MemoryTree::Lookup::kHost, &location); !s.ok()) return s;
  if (location.node == nullptr) return Status::Error(memory_error::kNoEntry);
  if (location.node->directory) return Status::Error(memory_error::kIsDirectory);
  // Unlike RemoveScannedFile, this goes by name alone, with no identity to compare, and takes a
  // read-only file as well.
  tree_.RemoveEntry(location.directory, location.leaf);
  return Status::Ok();
}

}  // namespace zorv::platform
