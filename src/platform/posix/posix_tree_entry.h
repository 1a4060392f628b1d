// Reaching an entry found by a walk without following links below the part
// of its name that the user gave, for scanning, deletion and attribute
// changes.
//
// The trusted prefix (the target as the user named it) is resolved like any
// name: links followed, case resolved, "\" a separator. Below it the names
// are the walk's own: only "/" separates ("\" is a character of an entry's
// name), each component is taken as spelled, and every directory is opened
// with O_NOFOLLOW | O_DIRECTORY, relative to the one above, so a directory
// swapped for a symbolic link (or a file) between the listing and the use
// stops the way down with ENOTDIR instead of leading out of the tree. ".."
// is refused (EINVAL) below the trusted prefix.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "platform/platform.h"
#include "platform/posix/posix_names.h"
#include "platform/posix/posix_status.h"

namespace zorv::platform {

// Refuses anything but a regular file: EISDIR for a directory, ELOOP for a
// symbolic link, EINVAL for any other kind.
Status RefuseNonRegular(const struct stat& st);

// A regular file found by a walk, held by an O_PATH descriptor: that opens
// nothing of the file, so a FIFO or device found in its place is looked at,
// never opened. Whatever the entry leads to later, the descriptor stays on
// this inode.
struct HeldFile {
  UniqueFd fd;
  struct stat st {};
};

// Holds the entry `leaf` of `directory` when it is a regular file; a link
// is followed only when `follow` says so. A look that finds anything else
// keeps no descriptor of it: `held->st` still tells what it found.
Status HoldRegularFile(int directory, const char* leaf, bool follow, HeldFile* held);

struct TreeEntry {
  UniqueFd directory;      // the directory that holds the entry
  std::string leaf;        // the entry's name within it
  bool userNamed = false;  // the trusted prefix covers the entry itself
};

// Opens the directory that holds `name`. A prefix that ends inside a
// component trusts only the components before it.
Status OpenTreeEntry(PosixNames& names, std::string_view name, std::size_t trustedPrefix,
                     TreeEntry* entry);

// A directory of the walk's current path, kept open; a file scanned from
// it is deleted through it.
struct TreeDirectory {
  UniqueFd fd;
  bool onPseudoFileSystem = false;  // asked once, when it was opened
  bool listed = false;              // its position has moved past the start
};

// A file a walk's listing of files delivered: the walk opens it under the
// name it forms (the listed directory's name and the entry's). A listing
// holds it as it delivers it, and the held status answers for the type and
// the size without a second look; a listing ahead may deliver it unlooked,
// and then the first look at it (its open's, or the size query's) is kept
// for the other.
struct DeliveredFile {
  std::string name;
  std::size_t hash = 0;  // of the name
  std::size_t trustedPrefix = 0;
  std::shared_ptr<TreeDirectory> directory;  // kept open while the file is held
  std::string leaf;
  // The descriptor while the file is held for the open to come, and the
  // status of the look.
  HeldFile held;
  bool looked = false;        // held.st and look tell what the entry was
  Status look;                // the look's outcome
  bool opened = false;        // an open took it; a later open reaches it afresh
  bool sizeWanted = false;    // the walk asks its size (SizeOfListedFile)
  std::uint64_t delivery = 0; // which delivery the place holds, counted from 1
  bool delivered = false;     // false: the place is free
  int nextInBucket = -1;      // the next place of its hash bucket; -1 ends it
};

// A delivery whose look one thread takes outside the lock, to be recorded
// afterwards: the place and the delivery it held.
struct DeliveryTicket {
  int place = -1;
  std::uint64_t delivery = 0;
};

// What the open of a delivered file gets: the held file when the listing or
// a size query held it (its descriptor valid), else the file to look at; a
// valid ticket asks for the open's look to be recorded.
struct DeliveredOpen {
  HeldFile held;
  // A look recorded for the file (the size query's): the open refuses
  // what it refused.
  Status look;
  std::shared_ptr<TreeDirectory> directory;
  std::string leaf;
  DeliveryTicket recordLook;
};

// The files the walk's listings delivered and nobody has opened yet (or
// whose size the walk has yet to ask). A walk lists up to kMaxFilesAhead
// entries ahead of the file it handles next, and its files are opened in
// any order, from several threads, so the last kHeldFiles deliveries are
// kept (each let go once it is opened and, when wanted, sized; an older one
// when a new delivery needs its place): the descriptors held stay bounded.
// Safe from several threads.
class DeliveredFiles {
 public:
  // The file handled next, those ahead of it, and a margin.
  static constexpr std::size_t kHeldFiles = kMaxFilesAhead + 16;

  DeliveredFiles() { buckets_.fill(-1); }

  // Keeps the entry `leaf` of the listed `directory` for the open of
  // `directoryName` + `leaf` with `trustedPrefix`; an earlier delivery of
  // that name goes. `looked`: `held` is the listing's look at it (its
  // descriptor valid when the listing held it); otherwise the file is
  // delivered unlooked and the walk will ask its size.
  void Deliver(std::string_view directoryName, std::string_view leaf, std::size_t trustedPrefix,
               const std::shared_ptr<TreeDirectory>& directory, HeldFile held, bool looked);
  // Takes the file delivered as `name` with `trustedPrefix` for its open.
  // False when there is none, or when it was opened before.
  bool TakeForOpen(std::string_view name, std::size_t trustedPrefix, DeliveredOpen* open);
  // Records the look that the holder of `ticket` took at the file: its
  // outcome and status, and the descriptor that holds the file (if any),
  // which stays for the open to come unless the file was opened meanwhile;
  // `sized`: the look answered the walk's size question. A ticket whose
  // place has since gone to another delivery records nothing.
  void RecordLook(DeliveryTicket ticket, Status look, const struct stat& st, UniqueFd heldFd,
                  bool sized);

  // How the size of a delivered file is known.
  enum class SizeAnswer {
    kLooked,    // `look` and `size` say what the recorded look found
    kToLook,    // nobody has looked yet: look at `directory`/`leaf`, then RecordLook
    kNotHeld,   // not delivered, or let go: reach it afresh
  };
  // The walk's question for the size of the file delivered as `name`.
  SizeAnswer AskSize(std::string_view name, std::size_t trustedPrefix, Status* look,
                     std::uint64_t* size, std::shared_ptr<TreeDirectory>* directory,
                     std::string* leaf, DeliveryTicket* ticket);

 private:
  // At least twice as many buckets as places, a power of two.
  static constexpr std::size_t kBuckets = std::bit_ceil(2 * kHeldFiles);

  // The place holding the delivery of `name` with `trustedPrefix`; -1 when
  // there is none.
  int Find(std::string_view name, std::size_t hash, std::size_t trustedPrefix) const;
  void Link(int place);
  void Unlink(int place);
  // Frees `place`, moving what it holds into `released`, to be let go
  // once the lock is released.
  void Free(int place, HeldFile* releasedFile, std::shared_ptr<TreeDirectory>* releasedDirectory);
  // Whether `place` is done with: opened, and sized when the walk asks.
  [[nodiscard]] bool DoneWith(int place) const;

  // Taken for a few hundred nanoseconds by the walk and by every worker.
  std::mutex lock_;
  std::array<DeliveredFile, kHeldFiles> files_;
  // The places of the deliveries by the hash of their names, each bucket a
  // chain through nextInBucket: a delivery and a take look at a few places,
  // not at all of them.
  std::array<int, kBuckets> buckets_{};
  std::size_t next_ = 0;          // the place of the next delivery: the oldest one's
  std::uint64_t deliveries_ = 0;  // deliveries so far
};

// The directories of the walk's current path, from the trusted one down,
// kept open: a walk lists a directory twice and opens its files one after
// another, so reaching a subdirectory costs one open below its parent and
// reaching a file or listing a directory again costs none. Each directory
// below the trusted prefix was opened relative to its parent without
// following a link, so whatever its name leads to later, it is the one the
// walk listed.
class TreeDirectories {
 public:
  // The directory `name` of a walk (its last component is a directory too),
  // borrowed until the next call. ".." below the trusted prefix is refused
  // (EINVAL).
  Status ReachDirectory(PosixNames& names, std::string_view name, std::size_t trustedPrefix,
                        std::shared_ptr<TreeDirectory>* directory);
  // Like OpenTreeEntry: `*directory` holds the entry, `*leaf` is its name
  // in it.
  Status Reach(PosixNames& names, std::string_view name, std::size_t trustedPrefix,
               std::shared_ptr<TreeDirectory>* directory, std::string* leaf, bool* userNamed);

 private:
  // Opens the directory `component` below the last kept one.
  Status Descend(const std::string& component);

  std::string rootKey_;                  // the trusted part and its length
  std::vector<std::string> components_;  // the names below the trusted directory
  // The trusted directory, then one per component; a listing keeps its own
  // open while the walk moves on.
  std::vector<std::shared_ptr<TreeDirectory>> levels_;
};

}  // namespace zorv::platform
