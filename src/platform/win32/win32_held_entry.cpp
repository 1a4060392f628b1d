/*
 * Opens an entry once and does the checking and changing through that handle, so a name that later
 * leads elsewhere cannot redirect the work. HoldEntry and ReopenEntry fill a HeldEntry with a
 * handle and what it shows; the path checks then compare the handle's real path with the real path
 * of a folder plus the walked components. DeleteHeldForced works on a HeldEntry filled earlier and
 * relies on the attributes and link count read then. SystemName maps names before they reach the
 * system, and SearchPattern delivers sorted listings.
 */
#include "platform/win32/win32_held_entry.h"

#include <algorithm>
#include <cstdint>

#include "common/ascii_case.h"
#include "platform/name_rules.h"

namespace zorv::platform {

namespace {

// The attributes the scanner knows; the system's bits have the same values.
constexpr DWORD kScannerAttributes =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrVolumeLabel | kAttrDirectory | kAttrArchive;
// The directory and volume label bits are left out: they are reported to the scanner but not
// written back.
constexpr DWORD kSettableAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

bool OnDriveC(std::string_view name) {
  return name.size() >= 2 && (name[0] == 'C' || name[0] == 'c') && name[1] == ':';
}

// The last component of a name: what follows its last "\\", "/" or ":".
std::string_view LastComponent(std::string_view name) {
  const std::size_t cut = name.find_last_of("\\/:");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// Where the last component of `name` begins.
std::size_t LastComponentStart(std::string_view name) {
  return name.size() - LastComponent(name).size();
}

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
  // The halves are joined as 64 bits: high 1 and low 5 give 4294967301.
  entry.size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  return entry;
}

// True when `path` is `root`, then a separator and the components `walked`,
// ignoring ASCII case and taking "/" for "\\".
bool IsRootAndWalked(std::string_view path, std::string_view root, std::string_view walked) {
  // substr clamps, so a path shorter than the root simply compares unequal; once the root has
  // matched, the substr below cannot start past the end.
  if (!common::EqualIgnoringAsciiCase(path.substr(0, root.size()), root)) return false;
  std::string_view rest = path.substr(root.size());
  // A root such as "C:\" brings its own separator. After "C:\dir" one must follow, otherwise
  // "C:\dirty" would pass as lying below it. The root must not be empty here, which ContinuesPath
  // sees to.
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

// Reads what `look` says of what the handle `held` now holds shows; fails
// as the open that made it did.
Status ReadHeld(HeldEntry* held, HeldLook look) {
  if (!held->handle.valid()) return LastErrorStatus();
  if (look == HeldLook::kAttributes) {
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(held->handle.get(), FileBasicInfo, &basic, sizeof basic)) {
      return LastErrorStatus();
    }
    // This look leaves the volume serial number, file index and link count at zero, so IdentityOf
    // and the link test in DeleteHeldForced need a whole look.
    held->info = {};
    held->info.dwFileAttributes = basic.FileAttributes;
    return Status::Ok();
  }
  if (!::GetFileInformationByHandle(held->handle.get(), &held->info)) return LastErrorStatus();
  return Status::Ok();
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

}  // namespace

// With the root "D:\t", "C:\a" becomes "D:\t\a"; names on other drives or without a drive pass
// unchanged.
std::string SystemName(std::string_view name, const std::string& driveCRoot) {
  if (driveCRoot.empty() || !OnDriveC(name)) return std::string(name);
  return driveCRoot + std::string(name.substr(2));
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsReparsePoint(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

Status SearchPattern(const std::string& pattern, std::vector<DirEntry>* entries) {
  const bool wildcards = HasWildcards(LastComponent(pattern));
  WIN32_FIND_DATAA found;
  UniqueSearchHandle search(::FindFirstFileA(pattern.c_str(), &found));
  if (!search.valid()) {
    const Status failed = LastErrorStatus();
    // A wildcard that matches nothing is an empty listing, while a plain name that is not found
    // stays an error.
    return wildcards && failed.code == ERROR_FILE_NOT_FOUND ? Status::Ok() : failed;
  }
  do {
    if (wildcards && IsReparsePoint(found.dwFileAttributes)) continue;
    entries->push_back(MakeEntry(found));
  } while (::FindNextFileA(search.get(), &found));
  // The system's order depends on the file system; sorting makes the listing's order independent
  // of it.
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& a, const DirEntry& b) { return EntryNameLess(a.name, b.name); });
  return Status::Ok();
}

Status HoldEntry(const std::string& name, DWORD access, DWORD share, DWORD flags,
                 HeldEntry* held, HeldLook look) {
  held->handle.Reset(
      ::CreateFileA(name.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr));
  return ReadHeld(held, look);
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

Status ReopenEntry(HANDLE original, DWORD access, HeldEntry* held) {
  // FILE_FLAG_OPEN_REPARSE_POINT: where the system opens the name again
  // (wine), a link put there since is opened as itself, not followed.
  held->handle.Reset(::ReOpenFile(original, access, kShareAll, FILE_FLAG_OPEN_REPARSE_POINT));
  return ReadHeld(held, HeldLook::kWhole);
}

// The separator stays on: "C:\dir\f" with the walked part at 7 gives "C:\dir\".
std::string FolderOf(std::string_view name, std::size_t walkedStart) {
  return walkedStart == 0 ? std::string(".") : std::string(name.substr(0, walkedStart));
}

std::string RealPathOf(HANDLE handle) {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleA(handle, path.data(), static_cast<DWORD>(path.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    // On success the length excludes the terminating null; when the buffer is too small it
    // includes it. A path of 300 characters first returns 301, the buffer grows to 302, and the
    // second call returns 300.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
}

// Links in the folder's name are followed here, since the open does not ask for the reparse point
// itself. An empty result means failure, and ContinuesPath then refuses.
std::string RealPathOf(const std::string& folder) {
  HeldEntry held;
  const Status s =
      HoldEntry(folder, FILE_READ_ATTRIBUTES, kShareAll, FILE_FLAG_BACKUP_SEMANTICS, &held);
  return s.ok() ? RealPathOf(held.handle.get()) : std::string();
}

bool ContinuesPath(std::string_view path, std::string_view folderPath, std::string_view walked) {
  return !folderPath.empty() && IsRootAndWalked(path, folderPath, walked);
}

bool IsEntryItself(HANDLE handle, std::string_view folderPath, std::string_view walked) {
  return ContinuesPath(RealPathOf(handle), folderPath, walked);
}

// Links among the folders are accepted, but not in the last component: if "C:\dir\f" leads to
// "C:\dir\g", the handle's path ends in "g" and the test fails.
bool IsNamedEntryItself(HANDLE handle, std::string_view name) {
  const std::size_t start = LastComponentStart(name);
  return IsEntryItself(handle, RealPathOf(FolderOf(name, start)), name.substr(start));
}

Status DeleteHeldForced(const HeldEntry& held) {
  const DWORD original = held.info.dwFileAttributes & kSettableAttributes;
  const bool protectedFile = (original & (kAttrReadOnly | kAttrHidden | kAttrSystem)) != 0;
  // The system refuses to delete a read-only file, so its attributes are cleared first. If
  // clearing fails, the deletion is still tried and its result reported.
  const bool cleared = protectedFile && SetHeldAttributes(held, FILE_ATTRIBUTE_ARCHIVE).ok();
  const Status removed = DeleteHeld(held);
  // Hard links share one set of attributes, so the remaining names would otherwise keep the
  // cleared ones; a failed deletion likewise leaves the file as it was.
  if (cleared && (!removed.ok() || held.info.nNumberOfLinks > 1)) {
    static_cast<void>(SetHeldAttributes(held, SystemAttributes(original)));
  }
  return removed;
}

}  // namespace zorv::platform
