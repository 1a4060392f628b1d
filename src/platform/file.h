// An open file, and what the open of a walked file knew of the object it
// read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/status.h"

namespace zorv::platform {

enum class Access { kRead, kWrite, kReadWrite };
// Sharing modes have no POSIX counterpart; the POSIX backend accepts them
// without effect.
enum class Share { kNone, kReadWrite };

// Which object a file is: two opens of one object give equal identities,
// and no two objects that exist at once share one. Device and inode on
// POSIX, volume serial number and file ID on Win32.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t object = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What a backend keeps of a walked file that a scan read, for the file's
// deletion: a descriptor or handle of the object, which keeps it from
// going, so that its identity cannot be given to another file meanwhile,
// and on POSIX the directory the walk held and the entry's name in it.
// Each backend has its own kind.
class HeldObject {
 public:
  virtual ~HeldObject() = default;
};

// What the open of a walked file (Tree::OpenEntry) knew of the object
// it read, kept once the file is closed, so that the file's deletion
// (Tree::RemoveScannedFile) removes that very object or nothing.
struct ScannedObject {
  FileIdentity identity;
  // nullptr for a backend that keeps nothing: it finds the entry again by
  // its walked name and never gives one identity to two objects.
  std::shared_ptr<const HeldObject> held;
};

// An open file. Owned through std::unique_ptr; destroying it closes the file
// without reporting errors (use Close() to see them).
class File {
 public:
  virtual ~File() = default;
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads up to `length` bytes at the current position into `buffer`.
  // `*got` receives the number of bytes delivered; a short read or 0 bytes at
  // the end of the file is no failure. Retries interrupted calls.
  virtual Status Read(void* buffer, std::size_t length, std::size_t* got) = 0;
  // Writes all `length` bytes or fails. `*written` (optional) receives what
  // really reached the file, so a caller can tell a short write (the backend
  // returns an error then; the number is the system's, or 0 when the system
  // gave none, in which case callers use their "short write" code).
  virtual Status Write(const void* buffer, std::size_t length,
                       std::size_t* written = nullptr) = 0;
  // For a file OpenAppend opened: writes all `length` bytes at the end of
  // the file in one write, under the file's own lock, which every program
  // that appends this way takes for each write, so the writes of programs
  // that share the file follow one another whole. A write that fails or
  // falls short is undone under the same lock: what it wrote is cut off
  // again while it is still the end of the file, so the file keeps no torn
  // part (nothing is cut without the lock). Returns the write's failure:
  // the system's error number, or common::kShortWrite when it gave none.
  virtual Status AppendWhole(const void* buffer, std::size_t length) = 0;
  // Moves the position to `offset` bytes from the start of the file.
  virtual Status Seek(std::int64_t offset) = 0;
  // Reads up to `length` bytes at `offset`, as Seek and then Read do; the
  // position afterwards is not defined. A backend that reads at a position
  // in one call (POSIX pread) does so.
  virtual Status ReadAt(std::int64_t offset, void* buffer, std::size_t length, std::size_t* got) {
    *got = 0;
    if (Status s = Seek(offset); !s.ok()) return s;
    return Read(buffer, length, got);
  }
  // The size of the file in bytes. A file opened only for reading may
  // answer with its size at the time it was opened.
  virtual Status Size(std::int64_t* size) = 0;
  // Flushes and closes; further calls are invalid.
  virtual Status Close() = 0;
  // For a file that OpenEntry opened: the object it reads and what its
  // deletion needs, which holds the object (a descriptor of its own).
  // Nothing for a file opened any other way, and nothing when the system
  // gives no further descriptor: then the file cannot be deleted.
  [[nodiscard]] virtual std::optional<ScannedObject> Scanned() const { return std::nullopt; }
};

}  // namespace zorv::platform
