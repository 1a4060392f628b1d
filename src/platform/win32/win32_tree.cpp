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

// The place of the entries listed in one directory: the directory's real
// path, taken when it is first listed, once it was found to be the entry
// its own listing delivered, reached through no link (a directory the user
// named: as named). Every handle of an entry listed in it must show that
// path followed by the entry's leaf (IsEntryItself), so each check costs
// the same at any depth. Only read afterwards.
struct Win32ListedDirectory final : EntryPlace {
  explicit Win32ListedDirectory(std::string path) : realPath(std::move(path)) {}

  const std::string realPath;  // empty when the system gave none: nothing below is used
};

// The listed directory that a place of this backend stands for; nullptr
// for none (an entry no listing delivered).
const Win32ListedDirectory* ListedDirectoryOf(const EntryPlace* place) {
  return static_cast<const Win32ListedDirectory*>(place);
}

// The real path of the walked directory `directory`, which the system
// knows as `name` (ending with its separator). One the user named: its
// folder's, links followed. One a listing delivered: opened as the entry
// itself, it must be a directory that is no reparse point and whose real
// path continues that of the directory that listed it by its leaf, else it
// is refused (kLinkRefused): a directory swapped for a junction or link
// since its listing leads elsewhere.
Status RealPathOfWalkedDirectory(const std::string& name, const WalkedEntry& directory,
                                 std::string* realPath) {
  if (EntryAccess::UserNamed(directory)) {
    *realPath = RealPathOf(FolderOf(name, name.size()));
    return Status::Ok();
  }
  const Win32ListedDirectory* listedIn = ListedDirectoryOf(EntryAccess::Place(directory).get());
  if (listedIn == nullptr) return Status::Error(ERROR_PATH_NOT_FOUND);
  if ((directory.attributes() & kAttrDirectory) == 0) return Status::Error(ERROR_DIRECTORY);
  const std::size_t end = !name.empty() && IsSeparator(name.back()) ? name.size() - 1 : name.size();
  HeldEntry held;
  if (Status s = HoldEntry(name.substr(0, end), FILE_READ_ATTRIBUTES, kShareAll,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, &held);
      !s.ok()) {
    return s;
  }
  const DWORD attributes = held.info.dwFileAttributes;
  std::string path = RealPathOf(held.handle.get());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || IsReparsePoint(attributes) ||
      !ContinuesPath(path, listedIn->realPath, directory.leaf())) {
    return Status::Error(kLinkRefused);
  }
  *realPath = std::move(path);
  return Status::Ok();
}

// The place the entries listed in `directory` (named `name` to the system)
// share: the directory's own, made at its first listing and kept in it for
// its second.
Status PlaceBelow(const std::string& name, WalkedEntry& directory,
                  std::shared_ptr<EntryPlace>* place) {
  std::shared_ptr<EntryPlace>& self = EntryAccess::Self(directory);
  if (self == nullptr) {
    std::string realPath;
    if (Status s = RealPathOfWalkedDirectory(name, directory, &realPath); !s.ok()) return s;
    self = std::make_shared<Win32ListedDirectory>(std::move(realPath));
  }
  *place = self;
  return Status::Ok();
}

// Search for a walk's listing of the pattern `search`. A directory's
// read-only attribute is not reported there.
Status SearchWalked(const std::string& search, std::vector<DirEntry>* entries) {
  if (Status s = SearchPattern(search, entries); !s.ok()) return s;
  for (DirEntry& entry : *entries) {
    if ((entry.attributes & kAttrDirectory) != 0) entry.attributes &= ~kAttrReadOnly;
  }
  return Status::Ok();
}

// Holds the walked file `file`, which the system knows as `name`. A listed
// file: the entry itself (not followed) is a disk file, neither a
// directory nor a reparse point, and the handle is at the entry the walk
// found: its real path is its directory's followed by its leaf
// (IsEntryItself). A file the user named: followed when `followNamed` says
// so, else held as the entry itself as a listed one is, checked against
// the folder that holds it. `look` says what is read of the handle.
Status HoldWalkedFile(const std::string& name, const WalkedEntry& file, DWORD access,
                      bool followNamed, HeldLook look, HeldEntry* held) {
  const bool named = EntryAccess::UserNamed(file);
  const Win32ListedDirectory* listedIn = ListedDirectoryOf(EntryAccess::Place(file).get());
  if (!named && listedIn == nullptr) return Status::Error(ERROR_FILE_NOT_FOUND);
  const bool followed = named && followNamed;
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (followed ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  if (Status s = HoldEntry(name, access, kShareAll, flags, held, look); !s.ok()) return s;
  if ((held->info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Status::Error(ERROR_ACCESS_DENIED);
  }
  if (::GetFileType(held->handle.get()) != FILE_TYPE_DISK)
    return Status::Error(ERROR_INVALID_PARAMETER);
  if (followed) return Status::Ok();
  const HANDLE handle = held->handle.get();
  const bool itself = !IsReparsePoint(held->info.dwFileAttributes) &&
                      (named ? IsNamedEntryItself(handle, name)
                             : IsEntryItself(handle, listedIn->realPath, file.leaf()));
  return itself ? Status::Ok() : Status::Error(kLinkRefused);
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
  std::shared_ptr<EntryPlace> place;
  std::vector<DirEntry> entries;
  Status s = PlaceBelow(name, directory, &place);
  if (s.ok()) s = SearchWalked(std::string(name).append(pattern), &entries);
  if (!s.ok()) {
    SetStatus(status, s);
    return nullptr;
  }
  return EntriesOver(std::move(entries), listing, directory.name(), std::move(place), '\\',
                     status);
}

std::unique_ptr<File> Win32Tree::OpenEntry(WalkedEntry& file, Status* status) {
  // The attributes alone: the identity is read only for a scan that keeps
  // what it read (Win32File::Scanned).
  HeldEntry held;
  const Status s = HoldWalkedFile(SystemName(file.name(), driveCRoot_), file, GENERIC_READ, true,
                                  HeldLook::kAttributes, &held);
  SetStatus(status, s);
  if (!s.ok()) return nullptr;
  auto opened = std::make_unique<Win32File>(std::move(held.handle));
  opened->MarkWalked();
  return opened;
}

Status Win32Tree::RemoveScannedFile(const WalkedEntry& file, const ScannedObject* scanned) {
  const auto* read =
      scanned == nullptr ? nullptr : dynamic_cast<const ScannedHandle*>(scanned->held.get());
  if (read == nullptr) return Status::Error(ERROR_FILE_NOT_FOUND);
  // The entry itself, also when the user named it: a target that is a link
  // was scanned through it, but nothing is deleted through it. Its name
  // still names the object the scan read, whatever became of it since.
  HeldEntry entry;
  if (Status s = HoldWalkedFile(SystemName(file.name(), driveCRoot_), file, FILE_READ_ATTRIBUTES,
                                false, HeldLook::kWhole, &entry);
      !s.ok()) {
    return s;
  }
  if (IdentityOf(entry.info) != scanned->identity) return Status::Error(ERROR_FILE_NOT_FOUND);
  // Deleted through a handle opened from the one the scan read, so that the
  // object deleted is the object read; checked on that handle too, since
  // wine opens the name again.
  HeldEntry deleting;
  if (Status s = ReopenEntry(read->object.get(),
                             DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, &deleting);
      !s.ok()) {
    return s;
  }
  if (IdentityOf(deleting.info) != scanned->identity) return Status::Error(ERROR_FILE_NOT_FOUND);
  return DeleteHeldForced(deleting);
}

}  // namespace zorv::platform
