#include "platform/win32/win32_files.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "common/io_error_codes.h"
#include "platform/listed_search.h"
#include "platform/win32/win32_file.h"
#include "platform/win32/win32_held_entry.h"
#include "platform/win32/win32_status.h"

namespace zorv::platform {

namespace {

// True when the open file is read-only. The system refuses write access to
// such a file itself, except under wine run by root, where the host's
// permissions are all it checks; so write access is refused here as well.
bool HeldReadOnly(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  return ::GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Opens a file by name for the scanner: only a disk file, else
// ERROR_INVALID_PARAMETER; with write access not a read-only one
// (ERROR_ACCESS_DENIED).
Status OpenDiskFile(std::string_view name, DWORD access, DWORD share, DWORD disposition,
                    UniqueHandle* handle) {
  handle->Reset(::CreateFileA(std::string(name).c_str(), access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle->valid()) return LastErrorStatus();
  Status refusal;
  if (::GetFileType(handle->get()) != FILE_TYPE_DISK) {
    refusal = Status::Error(ERROR_INVALID_PARAMETER);
  } else if ((access & GENERIC_WRITE) != 0 && HeldReadOnly(handle->get())) {
    refusal = Status::Error(ERROR_ACCESS_DENIED);
  }
  if (!refusal.ok()) handle->Reset();
  return refusal;
}

std::unique_ptr<File> FileOrNull(Status opened, UniqueHandle handle, Status* status) {
  SetStatus(status, opened);
  if (!opened.ok()) return nullptr;
  return std::make_unique<Win32File>(std::move(handle));
}

DWORD AccessRights(Access access) {
  switch (access) {
    case Access::kRead:
      return GENERIC_READ;
    case Access::kWrite:
      return GENERIC_WRITE;
    case Access::kReadWrite:
      return GENERIC_READ | GENERIC_WRITE;
  }
  return GENERIC_READ;
}

// The folder locks this process holds, by mutex name: the system's mutex
// lets its owner take it again, so a second lock object of this process
// must be refused here.
std::set<std::string>& FoldersLockedHere() {
  static std::set<std::string> names;
  return names;
}

class Win32FolderLock final : public FolderLock {
 public:
  Win32FolderLock(UniqueHandle mutex, std::string name)
      : mutex_(std::move(mutex)), name_(std::move(name)) {
    FoldersLockedHere().insert(name_);
  }
  ~Win32FolderLock() override {
    ::ReleaseMutex(mutex_.get());
    FoldersLockedHere().erase(name_);
  }

 private:
  UniqueHandle mutex_;
  std::string name_;
};

// Removes the entry `name` itself (Win32Files::RemoveEntry): a handle that
// shows a reparse point is the link, deleted through that handle; one that
// shows none and whose real path is not the name's is a link the system
// followed, refused (kLinkRefused), since deleting through the handle
// would delete what it leads to.
Status RemoveEntryItself(const std::string& name) {
  HeldEntry held;
  if (Status s = HoldEntry(name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, &held);
      !s.ok()) {
    return s;
  }
  const DWORD attributes = held.info.dwFileAttributes;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !IsReparsePoint(attributes)) {
    return Status::Error(ERROR_ACCESS_DENIED);
  }
  if (!IsReparsePoint(attributes) && !IsNamedEntryItself(held.handle.get(), name)) {
    return Status::Error(kLinkRefused);
  }
  return DeleteHeldForced(held);
}

// Whether the name `path`, which no open finds, is taken all the same (a
// host's link that leads nowhere, which wine neither opens nor lists): a
// new file of that name is refused as existing. A new file that is made
// instead goes again when its handle closes.
bool TakenButNotFound(const std::string& path) {
  const UniqueHandle made(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                        CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  return !made.valid() && ::GetLastError() == ERROR_FILE_EXISTS;
}

// A name for a file of this program beside `path`: its own process and
// moment, so that no other run's file is taken.
std::string TemporaryNameBeside(const std::string& path) {
  return path + "." + std::to_string(::GetCurrentProcessId()) + "." +
         std::to_string(::GetTickCount64()) + ".tmp";
}

}  // namespace

Win32Files::Win32Files(std::string driveCRoot) : driveCRoot_(std::move(driveCRoot)) {}

std::unique_ptr<DirSearch> Win32Files::FindFirst(std::string_view pattern, Status* status) {
  std::vector<DirEntry> entries;
  if (Status s = SearchPattern(SystemName(pattern, driveCRoot_), &entries); !s.ok()) {
    SetStatus(status, s);
    return nullptr;
  }
  return SearchOver(std::move(entries), status);
}

std::unique_ptr<File> Win32Files::OpenExisting(std::string_view name, Access access, Share share,
                                               Status* status) {
  const DWORD shareMode = share == Share::kReadWrite ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
  UniqueHandle handle;
  const Status opened = OpenDiskFile(SystemName(name, driveCRoot_), AccessRights(access),
                                     shareMode, OPEN_EXISTING, &handle);
  return FileOrNull(opened, std::move(handle), status);
}

std::unique_ptr<File> Win32Files::Create(std::string_view name, Status* status) {
  // OPEN_ALWAYS and then SetEndOfFile: CREATE_ALWAYS would refuse an
  // existing hidden or system file.
  UniqueHandle handle;
  Status opened = OpenDiskFile(SystemName(name, driveCRoot_), GENERIC_WRITE, FILE_SHARE_READ,
                               OPEN_ALWAYS, &handle);
  if (opened.ok() && !::SetEndOfFile(handle.get())) opened = LastErrorStatus();
  return FileOrNull(opened, std::move(handle), status);
}

std::unique_ptr<File> Win32Files::CreateNew(std::string_view name, Status* status) {
  UniqueHandle handle;
  const Status opened =
      OpenDiskFile(SystemName(name, driveCRoot_), GENERIC_READ | GENERIC_WRITE,
                   FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW, &handle);
  return FileOrNull(opened, std::move(handle), status);
}

std::unique_ptr<File> Win32Files::OpenAppend(std::string_view name, Status* status) {
  const std::string path = SystemName(name, driveCRoot_);
  HeldEntry held;
  // Write access besides appending, so that a torn write can be cut off
  // (Win32File appends all the same); read access for the lock of the
  // appenders, which LockFileEx asks of a handle.
  constexpr DWORD kAppendAccess =
      FILE_APPEND_DATA | FILE_WRITE_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  Status s = HoldEntry(path, kAppendAccess, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, &held);
  if (s.ok() && (IsReparsePoint(held.info.dwFileAttributes) ||
                 !IsNamedEntryItself(held.handle.get(), path))) {
    s = Status::Error(kLinkRefused);
  }
  if (s.ok() &&
      (held.info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    s = Status::Error(ERROR_ACCESS_DENIED);
  }
  if (s.ok() && ::GetFileType(held.handle.get()) != FILE_TYPE_DISK) {
    s = Status::Error(ERROR_INVALID_PARAMETER);
  }
  SetStatus(status, s);
  if (!s.ok()) return nullptr;
  return std::make_unique<Win32File>(std::move(held.handle), true);
}

Status Win32Files::EnsureFile(std::string_view name, std::string_view contents) {
  const std::string path = SystemName(name, driveCRoot_);
  if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return Status::Ok();
  const std::string temporary = TemporaryNameBeside(path);
  UniqueHandle handle;
  Status s = OpenDiskFile(temporary, GENERIC_WRITE, 0, CREATE_NEW, &handle);
  if (!s.ok()) return s;
  std::size_t written = 0;
  s = WriteAllTo(handle.get(), contents.data(), contents.size(), &written);
  if (s.ok() && written != contents.size()) s = Status::Error(common::kShortWrite);
  if (!::CloseHandle(handle.Release()) && s.ok()) s = LastErrorStatus();
  // Without MOVEFILE_REPLACE_EXISTING: a name taken meanwhile, by another
  // run's file or anything else, is left as it is.
  if (s.ok() && !::MoveFileExA(temporary.c_str(), path.c_str(), 0)) {
    const Status moved = LastErrorStatus();
    s = ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ? Status::Ok() : moved;
    ::DeleteFileA(temporary.c_str());
  } else if (!s.ok()) {
    ::DeleteFileA(temporary.c_str());
  }
  return s;
}

std::unique_ptr<FolderLock> Win32Files::LockFolder(std::string_view name, int timeoutMs,
                                                   Status* status) {
  HeldEntry folder;
  Status s = HoldEntry(SystemName(name, driveCRoot_), FILE_READ_ATTRIBUTES, kShareAll,
                       FILE_FLAG_BACKUP_SEMANTICS, &folder);
  if (s.ok() && (folder.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    s = Status::Error(ERROR_DIRECTORY);
  }
  if (!s.ok()) {
    SetStatus(status, s);
    return nullptr;
  }
  char mutexName[64];
  std::snprintf(mutexName, sizeof mutexName, "Global\\zorv.folder.%08lx.%08lx%08lx",
                folder.info.dwVolumeSerialNumber, folder.info.nFileIndexHigh,
                folder.info.nFileIndexLow);
  if (FoldersLockedHere().contains(mutexName)) {
    ::Sleep(static_cast<DWORD>(std::max(timeoutMs, 0)));
    SetStatus(status, Status::Error(WAIT_TIMEOUT));
    return nullptr;
  }
  UniqueHandle mutex(::CreateMutexA(nullptr, FALSE, mutexName));
  if (!mutex.valid()) {
    SetStatus(status, LastErrorStatus());
    return nullptr;
  }
  // An abandoned mutex is one whose holder ended without letting it go: it
  // is ours now all the same.
  const DWORD waited =
      ::WaitForSingleObject(mutex.get(), static_cast<DWORD>(std::max(timeoutMs, 0)));
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    SetStatus(status, waited == WAIT_TIMEOUT ? Status::Error(WAIT_TIMEOUT) : LastErrorStatus());
    return nullptr;
  }
  SetStatus(status, Status::Ok());
  return std::make_unique<Win32FolderLock>(std::move(mutex), mutexName);
}

Status Win32Files::RemoveEntry(std::string_view name) {
  const std::string path = SystemName(name, driveCRoot_);
  const Status removed = RemoveEntryItself(path);
  // A host link the system follows (wine 8), to a file or to nothing: no
  // call reaches the entry itself but a rename onto its name, which
  // replaces the entry and never what it leads to. A file of this program
  // takes the link's place and is removed in its turn.
  const bool followedLink = removed.code == kLinkRefused ||
                            (removed.code == ERROR_FILE_NOT_FOUND && TakenButNotFound(path));
  if (!followedLink) return removed;
  const std::string temporary = TemporaryNameBeside(path);
  UniqueHandle stand;
  if (Status s = OpenDiskFile(temporary, GENERIC_WRITE, 0, CREATE_NEW, &stand); !s.ok()) return s;
  stand.Reset();
  if (!::MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const Status failed = LastErrorStatus();
    ::DeleteFileA(temporary.c_str());
    return failed;
  }
  return RemoveEntryItself(path);
}

}  // namespace zorv::platform
