// The pieces the Win32 files (win32_files.h) and the Win32 tree
// (win32_tree.h) both build on: the name the system is given for a name
// of the scanner, the sorted search of a pattern, an entry held open as
// itself with what its handle shows, the real path of a handle and the
// check that a handle is the entry its name spells, reached through no
// link, and the forced deletion through a held handle. (The POSIX side
// reaches entries through the directories its listings hold instead:
// posix_dir_search and posix_tree_entry.)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "platform/file.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/win32/win32_status.h"

namespace zorv::platform {

inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The error of a link met where none may be followed.
inline constexpr int kLinkRefused = ERROR_CANT_RESOLVE_FILENAME;

// What the system is given for the scanner's name `name`: the name as it
// stands when `driveCRoot` is empty, else with a leading "C:" (either
// case) replaced by that folder, which then stands for drive C:.
std::string SystemName(std::string_view name, const std::string& driveCRoot);

bool IsSeparator(char c);
bool IsReparsePoint(DWORD attributes);

// FindFirstFileA over the whole pattern, into `*entries` sorted. A
// pattern with wildcards delivers no reparse point, and finding nothing is
// no error there; a pattern naming one entry delivers it as it is, or
// fails.
Status SearchPattern(const std::string& pattern, std::vector<DirEntry>* entries);

// An entry held open, with what its handle shows.
struct HeldEntry {
  UniqueHandle handle;
  BY_HANDLE_FILE_INFORMATION info{};
};

// What is read of a held entry: all its handle shows, or its attributes
// alone (FileBasicInfo; the rest of `info` stays zero). Under wine the
// whole look costs about a millisecond, most of it the volume serial
// number; the attributes alone about a microsecond.
enum class HeldLook { kWhole, kAttributes };

// Opens `name` with `access` and the `flags` of CreateFileA, and reads what
// `look` says of what the handle shows.
Status HoldEntry(const std::string& name, DWORD access, DWORD share, DWORD flags,
                 HeldEntry* held, HeldLook look = HeldLook::kWhole);

// The identity of the object a handle shows: its volume serial number and
// file ID.
FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info);

// Opens the object `original` shows once more (ReOpenFile), with `access`
// and sharing all, and reads what the new handle shows. On Windows that is
// the very object; wine opens again the name `original` was opened by, so
// a caller compares the identities.
Status ReopenEntry(HANDLE original, DWORD access, HeldEntry* held);

// The folder that `name`'s part before `walkedStart` names, as CreateFileA
// takes it: that part, or the current directory when it is empty.
std::string FolderOf(std::string_view name, std::size_t walkedStart);

// The real path of an open handle (GetFinalPathNameByHandleA, every link
// and junction resolved); empty when the system gives none.
std::string RealPathOf(HANDLE handle);

// The real path of the folder `folder`; empty when the system gives none.
std::string RealPathOf(const std::string& folder);

// True when the real path `path` of an entry is the real path `folderPath`
// of a folder followed by exactly the components `walked`, ignoring ASCII
// case and taking "/" for "\\": the entry was reached from that folder
// through no link or junction. A folder without a real path holds no such
// entry.
bool ContinuesPath(std::string_view path, std::string_view folderPath, std::string_view walked);

// True when `handle` is the entry whose components below a folder are
// `walked` and was reached through no link: its real path continues the
// folder's real path `folderPath` by those components (ContinuesPath). So
// no directory from there on was a link or junction when the entry was
// opened, even if one was swapped in since the folder was checked, and the
// entry itself is no link that the system followed (wine shows a host's
// symbolic link to a file as a plain file, opens its target even with
// FILE_FLAG_OPEN_REPARSE_POINT, and deletes the target through it).
bool IsEntryItself(HANDLE handle, std::string_view folderPath, std::string_view walked);

// IsEntryItself for the entry `name` names whole, below the folder that
// holds it.
bool IsNamedEntryItself(HANDLE handle, std::string_view name);

// Deletes the held entry even when it is read-only, hidden or system. The
// attributes belong to the file, which other hard links still name, so
// they are put back when the file stays: because of other links, or
// because the delete failed.
Status DeleteHeldForced(const HeldEntry& held);

}  // namespace zorv::platform
