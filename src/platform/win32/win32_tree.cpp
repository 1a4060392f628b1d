#include "platform/win32/win32_tree.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include <windows.h>

#include "common/ascii_case.h"
#include "platform/listed_search.h"
#include "platform/win32/win32_file.h"
#include "platform/win32/win32_held_entry.h"
#include "platform/win32/win32_status.h"

namespace zorv::platform {

namespace {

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
  if (Status s = SearchPattern(search, entries); !s.ok()) return s;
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
Status HoldWalkedFile(const std::string& name, const WalkedEntry& file, DWORD access,
                      bool followNamed, HeldEntry* held) {
  const bool named = EntryAccess::UserNamed(file);
  const Win32NamedFolder* below = NamedFolderOf(EntryAccess::Place(file).get());
  if (!named) {
    if (below == nullptr) return Status::Error(ERROR_FILE_NOT_FOUND);
    if (Status s = RefuseLinkedDirectories(name, below->walkedStart); !s.ok()) return s;
  }
  const bool followed = named && followNamed;
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (followed ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  if (Status s = HoldEntry(name, access, kShareAll, flags, held); !s.ok()) return s;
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
             : IsEntryItself(handle, below->realPath,
                             std::string_view(name).substr(below->walkedStart)));
  return itself ? Status::Ok() : Status::Error(kLinkRefused);
}

// The identity of the object a handle shows.
FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

Win32Tree::Win32Tree(std::string driveCRoot) : driveCRoot_(std::move(driveCRoot)) {}

std::uint32_t Win32Tree::LogicalDrives() { return ::GetLogicalDrives(); }

DriveCategory Win32Tree::DriveCategoryOf(char letter) {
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

std::string Win32Tree::HostSpelling(std::string_view typed) { return common::UpperAscii(typed); }

std::unique_ptr<EntrySearch> Win32Tree::ListEntries(WalkedEntry& directory,
                                                    std::string_view pattern, TreeListing listing,
                                                    Status* status) {
  const std::string name = SystemName(directory.name(), driveCRoot_);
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

std::unique_ptr<File> Win32Tree::OpenEntry(WalkedEntry& file, Status* status) {
  HeldEntry held;
  const Status s =
      HoldWalkedFile(SystemName(file.name(), driveCRoot_), file, GENERIC_READ, true, &held);
  SetStatus(status, s);
  if (!s.ok()) return nullptr;
  auto opened = std::make_unique<Win32File>(std::move(held.handle));
  opened->SetWalked(IdentityOf(held.info));
  return opened;
}

Status Win32Tree::RemoveScannedFile(const WalkedEntry& file, const ScannedObject* scanned) {
  if (scanned == nullptr) return Status::Error(ERROR_FILE_NOT_FOUND);
  // The entry itself, also when the user named it: a target that is a link
  // was scanned through it, but nothing is deleted through it.
  HeldEntry held;
  if (Status s = HoldWalkedFile(SystemName(file.name(), driveCRoot_), file,
                                DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, false,
                                &held);
      !s.ok()) {
    return s;
  }
  // Checked on the handle that deletes: the entry is the object the scan
  // read, whatever became of the name since.
  if (IdentityOf(held.info) != scanned->identity) return Status::Error(ERROR_FILE_NOT_FOUND);
  return DeleteHeldForced(held);
}

}  // namespace zorv::platform
