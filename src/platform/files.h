// Files by name: directory search, opening, creating and appending, a
// file made whole, a folder's lock and removal of the program's own
// entries. Names are raw bytes. Called from the main thread alone, but for
// FindFirst, which a walk may call from a thread of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/status.h"

namespace zorv::platform {

// File attributes as the scanner uses them.
inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrHidden = 0x02;
inline constexpr std::uint32_t kAttrSystem = 0x04;
inline constexpr std::uint32_t kAttrVolumeLabel = 0x08;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;

struct DirEntry {
  std::string name;          // the entry's name as the file system gives it
  std::uint32_t attributes = 0;
  std::uint64_t size = 0;    // 64-bit on every backend
};

// An open directory search (FindFirstFile/FindNextFile/FindClose). Entries
// of one directory come sorted by name, compared upper-cased (a to z only)
// byte by byte, ties broken by the raw bytes. "." and ".." are delivered
// where the pattern matches them, as on the reference platform.
class DirSearch {
 public:
  virtual ~DirSearch() = default;
  // Fills `*entry` with the next matching entry; false when there is none.
  virtual bool Next(DirEntry* entry) = 0;
};

// The lock of a folder that Files::LockFolder took. Move it by its
// owning pointer; destroying it releases the lock.
class FolderLock {
 public:
  virtual ~FolderLock() = default;
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
};

class Files {
 public:
  virtual ~Files() = default;

  // Starts a search for `pattern`: a directory part and a last component
  // that may hold "*" and "?" (matched without regard to ASCII case; "*.*"
  // matches every name). Returns nullptr when nothing matches or the
  // directory cannot be listed; `*status` (optional) then receives the
  // system's error number, or 0 when the directory was listed and simply held
  // no match.
  virtual std::unique_ptr<DirSearch> FindFirst(std::string_view pattern,
                                               Status* status = nullptr) = 0;
  // Opens an existing file. Write access to a read-only file fails (13 on
  // POSIX, also for root).
  virtual std::unique_ptr<File> OpenExisting(std::string_view name, Access access,
                                             Share share, Status* status) = 0;
  // Creates a file or truncates an existing one, for writing.
  virtual std::unique_ptr<File> Create(std::string_view name, Status* status) = 0;
  // Creates a new file for reading and writing, so what was written can be
  // read back through the same handle; fails when an entry of that name
  // exists (nothing is followed, so a link of that name cannot redirect the
  // write).
  virtual std::unique_ptr<File> CreateNew(std::string_view name, Status* status) = 0;
  // Makes sure an entry `name` exists. When there is none, makes a file
  // holding `contents`, whole before anyone sees it: written under a
  // temporary name of its own in the same folder and then linked into place
  // without replacing anything (nothing of the temporary name stays). An
  // entry that is there already, or that another program puts there
  // meanwhile, is left as it is, whatever it is: the caller opens what is
  // there (OpenAppend refuses what may not be appended to). Fails with the
  // system's error number when the file cannot be made.
  virtual Status EnsureFile(std::string_view name, std::string_view contents) = 0;
  // Opens an existing file for appending at its end (fails when it does not
  // exist or is read-only). A link of that name is never followed: the open
  // fails (ELOOP, 40 on POSIX), so a link cannot send the appended text to
  // another file. A backend without links has none to refuse.
  virtual std::unique_ptr<File> OpenAppend(std::string_view name, Status* status) = 0;
  // Takes the exclusive lock of the folder `name` ("." is the current
  // directory), through which programs that use one file name of that
  // folder take turns. Taking it adds no entry to the folder; it is
  // released when the returned object goes and when the process ends in
  // any way, so no lock outlives its holder. While another holder has it
  // (another process, or another lock object of this one), waits up to
  // `timeoutMs` milliseconds; when it is still held then, returns nullptr
  // with `*status` 11 (EWOULDBLOCK on POSIX). Other failures (no such
  // folder) give the system's error number.
  virtual std::unique_ptr<FolderLock> LockFolder(std::string_view name, int timeoutMs,
                                                 Status* status) = 0;
  // Removes the entry `name` from the folder that holds it, as an entry: a
  // link goes, never what it points to, and a file goes whatever its
  // attributes. A directory is refused (21 on POSIX), as is an entry the
  // folder's permissions keep. Only for names the program itself makes,
  // never for an entry found by a walk (RemoveScannedFile is for those).
  virtual Status RemoveEntry(std::string_view name) = 0;
};

// A Files that forwards every call to another, for a double that changes
// only some.
class FilesWrapper : public Files {
 public:
  explicit FilesWrapper(Files& target) : target_(target) {}
  std::unique_ptr<DirSearch> FindFirst(std::string_view pattern, Status* status) override {
    return target_.FindFirst(pattern, status);
  }
  std::unique_ptr<File> OpenExisting(std::string_view name, Access access, Share share,
                                     Status* status) override {
    return target_.OpenExisting(name, access, share, status);
  }
  std::unique_ptr<File> Create(std::string_view name, Status* status) override {
    return target_.Create(name, status);
  }
  std::unique_ptr<File> CreateNew(std::string_view name, Status* status) override {
    return target_.CreateNew(name, status);
  }
  Status EnsureFile(std::string_view name, std::string_view contents) override {
    return target_.EnsureFile(name, contents);
  }
  std::unique_ptr<File> OpenAppend(std::string_view name, Status* status) override {
    return target_.OpenAppend(name, status);
  }
  std::unique_ptr<FolderLock> LockFolder(std::string_view name, int timeoutMs,
                                         Status* status) override {
    return target_.LockFolder(name, timeoutMs, status);
  }
  Status RemoveEntry(std::string_view name) override { return target_.RemoveEntry(name); }

 private:
  Files& target_;
};

}  // namespace zorv::platform
