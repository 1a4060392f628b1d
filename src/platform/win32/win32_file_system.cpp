#include "platform/win32/win32_file_system.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/ascii_case.h"
#include "common/io_error_codes.h"
#include "platform/listed_search.h"
#include "platform/name_rules.h"
#include "platform/win32/win32_file.h"
#include "platform/win32/win32_status.h"

namespace zorv::platform {

namespace {

// The attributes the scanner knows; the system's bits have the same values.
constexpr DWORD kScannerAttributes =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrVolumeLabel | kAttrDirectory | kAttrArchive;
constexpr DWORD kSettableAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The error of a link met where none may be followed.
constexpr int kLinkRefused = ERROR_CANT_RESOLVE_FILENAME;

struct FileSystemCategory {
  const char* name;
  bool prefix;  // the name begins with it, or is it
  DriveCategory category;
};

// The file-system names a volume reports, in the order they are tried.
constexpr FileSystemCategory kFileSystems[] = {
    {"FAT", true, DriveCategory::kFat},      {"HPFS", false, DriveCategory::kHpfs},
    {"NTFS", false, DriveCategory::kNtfs},   {"CD", true, DriveCategory::kCdRom},
    {"LAN", false, DriveCategory::kNetwork}, {"NOVELL", false, DriveCategory::kNovell},
};

struct DriveKindCategory {
  UINT kind;
  DriveCategory category;
};

// GetDriveTypeA's kinds, for a volume whose file system said nothing; any
// other kind is kUnknown.
constexpr DriveKindCategory kDriveKinds[] = {
    {DRIVE_REMOVABLE, DriveCategory::kFloppy}, {DRIVE_FIXED, DriveCategory::kFat},
    {DRIVE_CDROM, DriveCategory::kCdRom},      {DRIVE_REMOTE, DriveCategory::kNetwork},
    {DRIVE_UNKNOWN, DriveCategory::kInvalid},  {DRIVE_NO_ROOT_DIR, DriveCategory::kInvalid},
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The last component of a name: what follows its last "\\", "/" or ":".
std::string_view LastComponent(std::string_view name) {
  const std::size_t cut = name.find_last_of("\\/:");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

bool IsReparsePoint(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// Attributes as FileBasicInfo takes them: the settable ones, or "normal"
// for none (0 would mean "unchanged").
DWORD SystemAttributes(std::uint32_t attributes) {
  const DWORD kept = attributes & kSettableAttributes;
  return kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
}

DirEntry MakeEntry(const WIN32_FIND_DATAA& found) {
  DirEntry entry;
  entry.name = found.cFileName;
  entry.attributes = found.dwFileAttributes & kScannerAttributes;
  entry.size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  return entry;
}

// FindFirstFileA over the whole pattern, into `*entries` sorted. A
// pattern with wildcards delivers no reparse point, and finding nothing is
// no error there; a pattern naming one entry delivers it as it is, or
// fails.
Status Search(const std::string& pattern, std::vector<DirEntry>* entries) {
  const bool wildcards = HasWildcards(LastComponent(pattern));
  WIN32_FIND_DATAA found;
  UniqueSearchHandle search(::FindFirstFileA(pattern.c_str(), &found));
  if (!search.valid()) {
    const Status failed = LastErrorStatus();
    return wildcards && failed.code == ERROR_FILE_NOT_FOUND ? Status::Ok() : failed;
  }
  do {
    if (wildcards && IsReparsePoint(found.dwFileAttributes)) continue;
    entries->push_back(MakeEntry(found));
  } while (::FindNextFileA(search.get(), &found));
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& a, const DirEntry& b) { return EntryNameLess(a.name, b.name); });
  return Status::Ok();
}

// Fails when a directory of `name` after its first `walkedStart` bytes
// (the folder the user named) is a reparse point (or cannot be asked).
Status RefuseLinkedDirectories(std::string_view name, std::size_t walkedStart) {
  const std::size_t last = name.find_last_of("\\/");
  if (last == std::string_view::npos) return Status::Ok();
  for (std::size_t end = walkedStart + 1; end <= last; ++end) {
    if (!IsSeparator(name[end]) || IsSeparator(name[end - 1])) continue;
    const std::string directory(name.substr(0, end));
    const DWORD attributes = ::GetFileAttributesA(directory.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrorStatus();
    if (IsReparsePoint(attributes)) return Status::Error(kLinkRefused);
  }
  return Status::Ok();
}

// An entry held open, with what its handle shows.
struct HeldEntry {
  UniqueHandle handle;
  BY_HANDLE_FILE_INFORMATION info{};
};

// Opens `name` with `access` and the `flags` of CreateFileA, and reads what
// the handle shows.
Status Hold(const std::string& name, DWORD access, DWORD share, DWORD flags, HeldEntry* held) {
  held->handle.Reset(
      ::CreateFileA(name.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr));
  if (!held->handle.valid()) return LastErrorStatus();
  if (!::GetFileInformationByHandle(held->handle.get(), &held->info)) return LastErrorStatus();
  return Status::Ok();
}

// Where the last component of `name` begins.
std::size_t LastComponentStart(std::string_view name) {
  return name.size() - LastComponent(name).size();
}

// The path the system gives an open handle (GetFinalPathNameByHandleA),
// links and junctions resolved; empty when it gives none.
std::string FinalPath(HANDLE handle) {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleA(handle, path.data(), static_cast<DWORD>(path.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
}

// The folder that `name`'s part before `walkedStart` names, as CreateFileA
// takes it: that part, or the current directory when it is empty.
std::string FolderOf(std::string_view name, std::size_t walkedStart) {
  return walkedStart == 0 ? std::string(".") : std::string(name.substr(0, walkedStart));
}

// The real path of the folder `folder` (FinalPath); empty when the system
// gives none.
std::string RealPathOf(const std::string& folder) {
  HeldEntry held;
  if (!Hold(folder, FILE_READ_ATTRIBUTES, kShareAll, FILE_FLAG_BACKUP_SEMANTICS, &held).ok()) {
    return {};
  }
  return FinalPath(held.handle.get());
}

// True when `path` is `root`, then a separator and the components `walked`,
// ignoring ASCII case and taking "/" for "\\".
bool IsRootAndWalked(std::string_view path, std::string_view root, std::string_view walked) {
  if (!common::EqualIgnoringAsciiCase(path.substr(0, root.size()), root)) return false;
  std::string_view rest = path.substr(root.size());
  if (!IsSeparator(root.back())) {
    if (rest.empty() || !IsSeparator(rest.front())) return false;
    rest.remove_prefix(1);
  }
  if (rest.size() != walked.size()) return false;
  for (std::size_t i = 0; i < walked.size(); ++i) {
    const char want = walked[i] == '/' ? '\\' : common::UpperAsciiChar(walked[i]);
    if (common::UpperAsciiChar(rest[i]) != want) return false;
  }
  return true;
}

// True when `handle` is the entry whose components below a folder are
// `walked` and was reached through no link: the handle's real path (every
// link and junction resolved) is the folder's real path `folderPath`
// followed by exactly those components. So no directory from there on was
// a link or junction when the entry was opened, even if one was swapped in
// since it was checked, and the entry itself is no link that the system
// followed (wine shows a host's symbolic link to a file as a plain file,
// opens its target even with FILE_FLAG_OPEN_REPARSE_POINT, and deletes the
// target through it). A folder without a real path holds no such entry.
bool IsEntryItself(HANDLE handle, std::string_view folderPath, std::string_view walked) {
  return !folderPath.empty() && IsRootAndWalked(FinalPath(handle), folderPath, walked);
}

// IsEntryItself for the entry `name` names whole, below the folder that
// holds it.
bool IsNamedEntryItself(HANDLE handle, std::string_view name) {
  const std::size_t start = LastComponentStart(name);
  return IsEntryItself(handle, RealPathOf(FolderOf(name, start)), name.substr(start));
}

// The folder the user named, the place of every entry listed below it:
// where the walked part of their names begins, and the folder's real path,
// which each of their handles must continue (IsEntryItself). Made at the
// folder's first listing and only read afterwards.
struct Win32NamedFolder final : EntryPlace {
  explicit Win32NamedFolder(std::string_view name)
      : walkedStart(name.size()), realPath(RealPathOf(FolderOf(name, name.size()))) {}

  const std::size_t walkedStart;
  const std::string realPath;  // empty when the system gave none: nothing below is used
};

// The folder the user named that a place of this backend stands for;
// nullptr for none (an entry no listing delivered).
const Win32NamedFolder* NamedFolderOf(const EntryPlace* place) {
  return static_cast<const Win32NamedFolder*>(place);
}

// The place the entries listed in `directory` (named `name` to the system)
// share: a listed directory's own, or for a directory the user named the
// folder it is, made at its first listing and kept as its own place.
std::shared_ptr<EntryPlace> PlaceBelow(std::string_view name, WalkedEntry& directory) {
  if (!EntryAccess::UserNamed(directory)) return EntryAccess::Place(directory);
  std::shared_ptr<EntryPlace>& self = EntryAccess::Self(directory);
  if (self == nullptr) self = std::make_shared<Win32NamedFolder>(name);
  return self;
}

// Search for a walk's listing of the pattern `search` in `directory`,
// below the folder the user named `below`, once the directories below that
// folder are found to be no reparse points. A directory's read-only
// attribute is not reported there.
Status SearchWalked(const std::string& search, const WalkedEntry& directory,
                    const Win32NamedFolder* below, std::vector<DirEntry>* entries) {
  if (below == nullptr) return Status::Error(ERROR_PATH_NOT_FOUND);
  if (!EntryAccess::UserNamed(directory) && (directory.attributes() & kAttrDirectory) == 0) {
    return Status::Error(ERROR_DIRECTORY);
  }
  if (Status s = RefuseLinkedDirectories(search, below->walkedStart); !s.ok()) return s;
  if (Status s = Search(search, entries); !s.ok()) return s;
  for (DirEntry& entry : *entries) {
    if ((entry.attributes & kAttrDirectory) != 0) entry.attributes &= ~kAttrReadOnly;
  }
  return Status::Ok();
}

// Holds the walked file `file`, which the system knows as `name`. A listed
// file: the directories below the folder the user named are no reparse
// points, the entry itself (not followed) is a disk file, neither a
// directory nor a reparse point, and the handle is at the entry the walk
// found (IsEntryItself). A file the user named: followed when
// `followNamed` says so, else held as the entry itself as a listed one is,
// checked against the folder that holds it.
Status HoldWalkedFile(std::string_view name, const WalkedEntry& file, DWORD access,
                      bool followNamed, HeldEntry* held) {
  const bool named = EntryAccess::UserNamed(file);
  const Win32NamedFolder* below = NamedFolderOf(EntryAccess::Place(file).get());
  if (!named) {
    if (below == nullptr) return Status::Error(ERROR_FILE_NOT_FOUND);
    if (Status s = RefuseLinkedDirectories(name, below->walkedStart); !s.ok()) return s;
  }
  const bool followed = named && followNamed;
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (followed ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  if (Status s = Hold(std::string(name), access, kShareAll, flags, held); !s.ok()) return s;
  if ((held->info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Status::Error(ERROR_ACCESS_DENIED);
  }
  if (::GetFileType(held->handle.get()) != FILE_TYPE_DISK)
    return Status::Error(ERROR_INVALID_PARAMETER);
  if (followed) return Status::Ok();
  const HANDLE handle = held->handle.get();
  const bool itself =
      !IsReparsePoint(held->info.dwFileAttributes) &&
      (named ? IsNamedEntryItself(handle, name)
             : IsEntryItself(handle, below->realPath, name.substr(below->walkedStart)));
  return itself ? Status::Ok() : Status::Error(kLinkRefused);
}

// The identity of the object a handle shows.
FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

Status SetHeldAttributes(const HeldEntry& held, DWORD attributes) {
  FILE_BASIC_INFO basic{};  // times of 0 stay as they are
  basic.FileAttributes = attributes;
  if (!::SetFileInformationByHandle(held.handle.get(), FileBasicInfo, &basic, sizeof basic)) {
    return LastErrorStatus();
  }
  return Status::Ok();
}

// Marks the held entry for deletion: it goes when the handle is closed.
Status DeleteHeld(const HeldEntry& held) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (!::SetFileInformationByHandle(held.handle.get(), FileDispositionInfo, &disposition,
                                    sizeof disposition)) {
    return LastErrorStatus();
  }
  return Status::Ok();
}

// Deletes the held entry even when it is read-only, hidden or system. The
// attributes belong to the file, which other hard links still name, so
// they are put back when the file stays: because of other links, or
// because the delete failed.
Status DeleteHeldForced(const HeldEntry& held) {
  const DWORD original = held.info.dwFileAttributes & kSettableAttributes;
  const bool protectedFile = (original & (kAttrReadOnly | kAttrHidden | kAttrSystem)) != 0;
  const bool cleared = protectedFile && SetHeldAttributes(held, FILE_ATTRIBUTE_ARCHIVE).ok();
  const Status removed = DeleteHeld(held);
  if (cleared && (!removed.ok() || held.info.nNumberOfLinks > 1)) {
    static_cast<void>(SetHeldAttributes(held, SystemAttributes(original)));
  }
  return removed;
}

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

// Removes the entry `name` itself (Win32FileSystem::RemoveEntry): a
// handle that shows a reparse point is the link, deleted through that
// handle; one that shows none and whose real path is not the name's is a
// link the system followed, refused (kLinkRefused), since deleting through
// the handle would delete what it leads to.
Status RemoveEntryItself(std::string_view name) {
  HeldEntry held;
  if (Status s = Hold(std::string(name), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                      kShareAll, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, &held);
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

std::uint32_t Win32FileSystem::LogicalDrives() const { return ::GetLogicalDrives(); }

DriveCategory Win32FileSystem::DriveCategoryOf(char letter) const {
  const char root[] = {letter, ':', '\\', '\0'};
  char fileSystem[MAX_PATH + 1] = {};
  if (::GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, nullptr, fileSystem,
                              sizeof fileSystem)) {
    const std::string_view name = fileSystem;
    for (const FileSystemCategory& known : kFileSystems) {
      if (known.prefix ? name.starts_with(known.name) : name == known.name) return known.category;
    }
  }
  const UINT kind = ::GetDriveTypeA(root);
  const auto* found = std::find_if(std::begin(kDriveKinds), std::end(kDriveKinds),
                                   [&](const DriveKindCategory& k) { return k.kind == kind; });
  return found != std::end(kDriveKinds) ? found->category : DriveCategory::kUnknown;
}

std::unique_ptr<DirSearch> Win32FileSystem::FindFirst(std::string_view pattern, Status* status) {
  std::vector<DirEntry> entries;
  if (Status s = Search(std::string(pattern), &entries); !s.ok()) {
    SetStatus(status, s);
    return nullptr;
  }
  return SearchOver(std::move(entries), status);
}

std::unique_ptr<EntrySearch> Win32FileSystem::ListEntries(std::string_view name,
                                                          WalkedEntry& directory,
                                                          std::string_view pattern,
                                                          TreeListing listing, Status* status) {
  std::shared_ptr<EntryPlace> place = PlaceBelow(name, directory);
  std::vector<DirEntry> entries;
  if (Status s = SearchWalked(std::string(name).append(pattern), directory,
                              NamedFolderOf(place.get()), &entries);
      !s.ok()) {
    SetStatus(status, s);
    return nullptr;
  }
  return EntriesOver(std::move(entries), listing, directory.name(), std::move(place), '\\',
                     status);
}

std::unique_ptr<File> Win32FileSystem::OpenEntry(std::string_view name, const WalkedEntry& file,
                                                 Status* status) {
  HeldEntry held;
  const Status s = HoldWalkedFile(name, file, GENERIC_READ, true, &held);
  SetStatus(status, s);
  if (!s.ok()) return nullptr;
  auto opened = std::make_unique<Win32File>(std::move(held.handle));
  opened->SetWalked(IdentityOf(held.info));
  return opened;
}

Status Win32FileSystem::RemoveScannedFile(std::string_view name, const WalkedEntry& file,
                                          const ScannedObject* scanned) {
  if (scanned == nullptr) return Status::Error(ERROR_FILE_NOT_FOUND);
  // The entry itself, also when the user named it: a target that is a link
  // was scanned through it, but nothing is deleted through it.
  HeldEntry held;
  if (Status s = HoldWalkedFile(name, file, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                false, &held);
      !s.ok()) {
    return s;
  }
  // Checked on the handle that deletes: the entry is the object the scan
  // read, whatever became of the name since.
  if (IdentityOf(held.info) != scanned->identity) return Status::Error(ERROR_FILE_NOT_FOUND);
  return DeleteHeldForced(held);
}

std::unique_ptr<File> Win32FileSystem::OpenExisting(std::string_view name, Access access,
                                                    Share share, Status* status) {
  const DWORD shareMode = share == Share::kReadWrite ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
  UniqueHandle handle;
  const Status opened = OpenDiskFile(name, AccessRights(access), shareMode, OPEN_EXISTING, &handle);
  return FileOrNull(opened, std::move(handle), status);
}

std::unique_ptr<File> Win32FileSystem::Create(std::string_view name, Status* status) {
  // OPEN_ALWAYS and then SetEndOfFile: CREATE_ALWAYS would refuse an
  // existing hidden or system file.
  UniqueHandle handle;
  Status opened = OpenDiskFile(name, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, &handle);
  if (opened.ok() && !::SetEndOfFile(handle.get())) opened = LastErrorStatus();
  return FileOrNull(opened, std::move(handle), status);
}

std::unique_ptr<File> Win32FileSystem::CreateNew(std::string_view name, Status* status) {
  UniqueHandle handle;
  const Status opened =
      OpenDiskFile(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                   CREATE_NEW, &handle);
  return FileOrNull(opened, std::move(handle), status);
}

std::unique_ptr<File> Win32FileSystem::OpenAppend(std::string_view name, Status* status) {
  const std::string path(name);
  HeldEntry held;
  // Write access besides appending, so that a torn write can be cut off
  // (Win32File appends all the same); read access for the lock of the
  // appenders, which LockFileEx asks of a handle.
  constexpr DWORD kAppendAccess =
      FILE_APPEND_DATA | FILE_WRITE_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  Status s = Hold(path, kAppendAccess, FILE_SHARE_READ | FILE_SHARE_WRITE,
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

Status Win32FileSystem::EnsureFile(std::string_view name, std::string_view contents) {
  const std::string path(name);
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

std::unique_ptr<FolderLock> Win32FileSystem::LockFolder(std::string_view name, int timeoutMs,
                                                        Status* status) {
  HeldEntry folder;
  Status s =
      Hold(std::string(name), FILE_READ_ATTRIBUTES, kShareAll, FILE_FLAG_BACKUP_SEMANTICS, &folder);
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

Status Win32FileSystem::RemoveEntry(std::string_view name) {
  const Status removed = RemoveEntryItself(name);
  const std::string path(name);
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
  return RemoveEntryItself(name);
}

}  // namespace zorv::platform
