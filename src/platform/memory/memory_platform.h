// The memory backend: a complete platform in memory, for tests of every
// layer above the platform on any host. It includes no system header.
//
// Files and directories live in a MemoryTree that follows the naming
// profile the test chooses (kPosix like the POSIX backend, kWin32 like
// Win32; see memory_tree.h). Everything else is scripted and captured as
// ScriptedPlatform describes (console text, transcript and errors, keys,
// clock, arguments, drives, Exit throwing TestExit).
//
//   MemoryPlatform platform;                       // POSIX profile
//   platform.AddFile("C:\\work\\LOVE.VBS", "...");  // directories made as needed
//   platform.AddFile("C:\\work\\ro.txt", "x", kAttrReadOnly | kAttrArchive);
//   platform.SetFileSize("C:\\work\\big.dat", 5ULL << 30);  // zeros, not allocated
//
// The files follow the platform contract with the POSIX error numbers
// (memory_errors.h): a missing entry gives kNoEntry; a file where a
// directory must be kNotDirectory; write access to a read-only file, Create
// over it kAccessDenied; CreateNew over any entry
// kExists; opening or removing a directory kIsDirectory; reading a file
// opened for writing only (or writing one opened for reading)
// kBadDescriptor; a negative seek kInvalidArgument. Reads past the end are
// short, a seek past it is allowed, a write there fills the gap with zeros.
// A file removed while open stays readable through the open file. With a
// limit of a file's size (LimitFileSize, as RLIMIT_FSIZE limits a POSIX
// process) a write that would pass it stores what fits and fails with
// kFileTooBig. There are
// no links to guard against; a walked entry keeps only its name and how
// much of it the user named, which says, on a POSIX tree, which components
// are found as the host finds names (the rest are the walk's own
// spellings, separated by "/" alone). Listings give every file's size
// unless told to leave it to the opens (LeaveLooksToOpens).
// Sharing modes are accepted without effect.
//
// Folder locks are kept in a table of the platform. A test holds one as
// another run would (HoldFolderLockElsewhere); LockFolder never really
// waits for it: it adds the time it would have waited to lockWaitMs() and
// either finds the lock let go within its bound or fails with kWouldBlock.
// A second lock of the same folder while the first is alive fails the same
// way, as on a host. RemoveEntry removes a file whatever its attributes.
//
// Threads: the tree and every file's bytes are guarded by one mutex of the
// platform, which its open files share, so workers may open and read files
// (the calls platform.h names) while the main thread lists, deletes,
// changes attributes and uses the helpers below.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/memory/memory_errors.h"
#include "platform/memory/memory_tree.h"
#include "platform/testing/scripted_platform.h"

namespace zorv::platform {

class MemoryPlatform : public ScriptedPlatform, public Files, public Tree {
 public:
  explicit MemoryPlatform(NamingProfile profile = NamingProfile::kPosix);

  [[nodiscard]] NamingProfile profile() const { return tree_.profile(); }

  // ---- the tree, for tests -----------------------------------------------
  // Names are those of the profile, relative ones from the working
  // directory; components are matched as spelled (on a Win32 tree ignoring
  // case). A helper that cannot do what it says throws std::logic_error,
  // so a test whose set-up is wrong fails at once.

  // Makes the directory and the missing ones above it.
  void AddDirectory(std::string_view name, std::uint32_t attributes = 0);
  // Makes (or replaces the contents and attributes of) the file, with the
  // missing directories above it.
  void AddFile(std::string_view name, std::string_view contents,
               std::uint32_t attributes = kAttrArchive);
  // Makes (or replaces) the file `leaf` in the directory `directoryName`
  // (made as needed). The leaf is one entry's name, whole: on a POSIX tree
  // it may hold "\\", as a host's names may.
  void AddFileNamed(std::string_view directoryName, std::string_view leaf,
                    std::string_view contents, std::uint32_t attributes = kAttrArchive);
  // Stores the attributes of the entry `name` as far as the profile's host
  // can (only read-only, hidden, system and archive count); kNoEntry when
  // there is none.
  Status SetAttributes(std::string_view name, std::uint32_t attributes);
  // Cuts the file to `size` bytes or extends it with zeros, which take no
  // memory: a file of many gigabytes is as cheap as an empty one.
  void SetFileSize(std::string_view name, std::uint64_t size);
  // Stores `bytes` at `offset` of the file (a gap reads as zeros).
  void WriteAt(std::string_view name, std::uint64_t offset, std::string_view bytes);
  // Limits the size that writes may give a file to `bytes` (as RLIMIT_FSIZE
  // does on a POSIX host); std::nullopt lifts the limit.
  void LimitFileSize(std::optional<std::uint64_t> bytes);
  // The directory relative names start from (first: the root of C:).
  void SetWorkingDirectory(std::string_view name);
  // Makes listings of files leave each file's size to its open, as the
  // POSIX backend's listings do: a file its open finds gone is then left
  // out by the walk. Otherwise listings give every size.
  void LeaveLooksToOpens() { looksLeftToOpens_ = true; }

  [[nodiscard]] bool Exists(std::string_view name) const;
  // The whole contents of a file (meant for small ones).
  [[nodiscard]] std::string Contents(std::string_view name) const;
  // The attributes a search delivers for the entry.
  [[nodiscard]] std::uint32_t Attributes(std::string_view name) const;

  // ---- folder locks, for tests ---------------------------------------------
  // Makes the lock of the folder `name` held by another run, which lets it
  // go once a LockFolder has waited `releasedAfterMs` milliseconds for it,
  // or never (std::nullopt).
  void HoldFolderLockElsewhere(std::string_view name, std::optional<int> releasedAfterMs);
  // Whether the lock of the folder is held, by a lock of this platform or
  // by another run.
  [[nodiscard]] bool FolderLocked(std::string_view name) const;
  // The milliseconds every LockFolder so far would have waited together.
  [[nodiscard]] long long lockWaitMs() const { return lockWaitMs_; }

  // ---- Platform ------------------------------------------------------------
  Files& files() override { return *this; }
  Tree& tree() override { return *this; }
  // Names show as each profile's host shows them: without terminal
  // controls on POSIX, as they are on Win32.
  void ShowName(std::string_view name, std::string* shown) const override;

  // ---- Tree ----------------------------------------------------------------
  // The scripted drives (ScriptedPlatform).
  std::uint32_t LogicalDrives() override { return ScriptedDrives(); }
  DriveCategory DriveCategoryOf(char letter) override { return ScriptedCategoryOf(letter); }
  // Both profiles keep a target's upper-cased spelling, as the walk handed
  // names on before hosts spelled targets: the tree finds names in either
  // case, and the tests over it read the walk's names in this one form.
  // Host spelling proper is the POSIX backend's (tested over real files).
  std::string HostSpelling(std::string_view typed) override;
  std::string_view Separators() const override;
  char DirectorySeparator() const override;

  std::unique_ptr<DirSearch> FindFirst(std::string_view pattern, Status* status) override;
  std::unique_ptr<EntrySearch> ListEntries(WalkedEntry& directory, std::string_view pattern,
                                           TreeListing listing, Status* status) override;
  std::unique_ptr<File> OpenExisting(std::string_view name, Access access, Share share,
                                     Status* status) override;
  std::unique_ptr<File> Create(std::string_view name, Status* status) override;
  std::unique_ptr<File> CreateNew(std::string_view name, Status* status) override;
  std::unique_ptr<File> OpenAppend(std::string_view name, Status* status) override;
  // Made under the platform's mutex: no one sees the name before its
  // contents.
  Status EnsureFile(std::string_view name, std::string_view contents) override;
  std::unique_ptr<File> OpenEntry(WalkedEntry& file, Status* status) override;
  // Finds the entry by its walked name and removes it only while it is the
  // node the scan read.
  Status RemoveScannedFile(const WalkedEntry& file, const ScannedObject* scanned) override;
  std::unique_ptr<FolderLock> LockFolder(std::string_view name, int timeoutMs,
                                         Status* status) override;
  Status RemoveEntry(std::string_view name) override;

 protected:
  void ArgumentsChanged() override;

 private:
  enum class Existing { kOpen, kTruncate, kRefuse };
  struct OpenMode {
    bool read;
    bool write;
    bool append;
    bool create;        // a missing file is made
    Existing existing;  // what happens to a file that is there
  };
  // `walked`: the open of a walked file, which tells its node for its
  // deletion; `trustedPrefix` as MemoryTree::Locate takes it.
  std::unique_ptr<File> Open(std::string_view name, const OpenMode& mode, Status* status,
                             bool walked = false,
                             std::size_t trustedPrefix = std::string_view::npos);
  // Locates the file a walk found (kNoEntry when there is none, kIsDirectory
  // for a directory); the caller holds mutex_.
  Status LocateWalkedFile(std::string_view name, std::size_t trustedPrefix, MemoryLocation* location);
  // The file a helper names; throws when there is none.
  [[nodiscard]] MemoryNode* HelperFile(std::string_view name, const char* helper) const;

  // Guards tree_ and the contents of its files; shared with the open
  // files, which may outlive the platform.
  std::shared_ptr<std::mutex> mutex_ = std::make_shared<std::mutex>();
  // The limit of a file's size, under mutex_; shared with the open files.
  std::shared_ptr<std::optional<std::uint64_t>> sizeLimit_ =
      std::make_shared<std::optional<std::uint64_t>>();
  MemoryTree tree_;
  // The folders locked by live lock objects of this platform; the objects
  // keep a weak hold on it, so one that outlives the platform does no harm.
  std::shared_ptr<std::set<const MemoryNode*>> lockedHere_ =
      std::make_shared<std::set<const MemoryNode*>>();
  // The folders another run holds, with the wait after which it lets go.
  std::map<const MemoryNode*, std::optional<int>> lockedElsewhere_;
  long long lockWaitMs_ = 0;
  bool looksLeftToOpens_ = false;
};

}  // namespace zorv::platform
