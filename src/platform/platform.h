// The one seam between the scanner and the operating system.
//
// Every service the scanner needs from its host is declared here: arguments
// and exit, console text and colours, keyboard, drives, directory search,
// files, attributes and deletion, clock and pause. Nothing above this layer
// includes a system header. The interface follows the shape of the Win32
// console services so that a Win32 backend maps one to one; the POSIX backend
// emulates them (drive C: is the host's root, names resolve without regard to
// ASCII case, read-only is an attribute that also binds root).
//
// Conventions shared by every method:
// - A `Status` carries the system's error number (errno on POSIX,
//   GetLastError() on Win32); 0 is success. Callers print it as it is.
// - Names are raw bytes. Limits of 255 count bytes.
// - Nothing here throws, except that a test backend may implement Exit() by
//   throwing so that a whole run can be driven in-process.
//
// Threads: every backend lets several threads at once call OpenEntry and
// Separators, and the methods of the files OpenEntry returned (Read,
// ReadAt, Size, Close and their destruction), each file and each entry
// used by one thread at a time. Those calls may come while a walk goes on
// (FindFirst, ListEntries and the Next of its searches, LogicalDrives,
// DirectorySeparator, PrepareWorkerThread), made from one thread at a time,
// which need not be the main one, and while the main thread deletes other
// files (RemoveScannedFile). Every other method, the console, keyboard,
// report and deletion included, is called from the main thread alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/walked_entry.h"

namespace zorv::platform {

struct Status {
  int code = 0;  // the system's error number; 0 is success
  [[nodiscard]] bool ok() const { return code == 0; }
  static Status Ok() { return {}; }
  static Status Error(int c) { return Status{c}; }
};

// File attributes as the scanner uses them.
inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrHidden = 0x02;
inline constexpr std::uint32_t kAttrSystem = 0x04;
inline constexpr std::uint32_t kAttrVolumeLabel = 0x08;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;

// Console colours of the 16-colour text palette (DOS order: 1 blue, 4 red).
inline constexpr int kColorBlack = 0;
inline constexpr int kColorRed = 4;
inline constexpr int kColorLightGrey = 7;
inline constexpr int kColorYellow = 14;
inline constexpr int kColorWhite = 15;

inline constexpr std::uint8_t kKeyEsc = 27;

// The categories of drives, in the order of the scanner's drive type names.
enum class DriveCategory {
  kFloppy,
  kFat,
  kHpfs,
  kInvalid,
  kNovell,
  kCdRom,
  kNetwork,
  kNtfs,
  kUnknown,
  kTvfs,
  kLinuxExt2,
};
inline constexpr int kDriveCategoryCount = 11;

// Whether drive `letter` (upper case) is in the drive set `drives`, bit n
// standing for letter 'A' + n.
constexpr bool InDriveSet(std::uint32_t drives, char letter) {
  return letter >= 'A' && letter <= 'Z' && (drives & (1u << (letter - 'A'))) != 0;
}

// The most files a walk hands on ahead of the one its front end handles
// next. Each may hold a descriptor of its directory and, while it is
// scanned, one of its own: the bound stays well below the usual limit of
// 1024 open files.
inline constexpr std::size_t kMaxFilesAhead = 512;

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

// What the open of a walked file (Platform::OpenEntry) knew of the object
// it read, kept once the file is closed, so that the file's deletion
// (Platform::RemoveScannedFile) removes that very object or nothing.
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

struct DirEntry {
  std::string name;          // the entry's name as the file system gives it
  std::uint32_t attributes = 0;
  std::uint64_t size = 0;    // 64-bit on every backend
};

// The entries a walk's listing delivers (Platform::ListEntries): its first
// pass wants the files of a directory, its second the subdirectories.
enum class TreeListing {
  kFiles,        // every entry that is no directory
  kDirectories,  // only directories, "." and ".." left out; the read-only
                 // attribute is not reported for them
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

// The lock of a folder that Platform::LockFolder took. Move it by its
// owning pointer; destroying it releases the lock.
class FolderLock {
 public:
  virtual ~FolderLock() = default;
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
};

// The entries of a directory a walk lists (Platform::ListEntries), in the
// order DirSearch gives them.
class EntrySearch {
 public:
  virtual ~EntrySearch() = default;
  // Makes `*entry` (its rooms reused) the next entry; false when there is
  // none.
  virtual bool Next(WalkedEntry* entry) = 0;
};

struct LocalTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // ---- process ------------------------------------------------------------
  // The arguments: element 0 is the full path of the running program, the
  // rest as the command line gave them, whole: a longer target is refused by
  // the walk's name limit rather than cut into a name of something else.
  virtual std::vector<std::string> Arguments() = 0;
  // Restores the console and keyboard and ends the process with `code`.
  [[noreturn]] virtual void Exit(int code) = 0;
  // Names a file that must be removed when the process is interrupted
  // (Ctrl-C or a termination signal) before the caller clears it again with
  // an empty name. The base loader's temporary file uses it.
  virtual void RemoveOnInterrupt(std::string_view name) = 0;
  // The number of processor cores this process may run on, at least 1: on
  // Linux those of its CPU affinity mask, fewer when a CPU quota of its
  // control group (cgroup v2 cpu.max, v1 cpu.cfs_quota_us over
  // cpu.cfs_period_us, rounded up) allows less; on Win32 those of the
  // process's affinity mask.
  virtual std::size_t UsableCores() = 0;
  // Starts `body` on a thread of its own, into `*thread`, after
  // PrepareWorkerThread has run there; false when the system gives no
  // thread, and then the caller does the work itself. Every thread the
  // scanner starts besides the main one starts here, so that a test backend
  // can refuse one.
  virtual bool StartThread(std::function<void()> body, std::thread* thread) {
    try {
      *thread = std::thread([this, work = std::move(body)] {
        PrepareWorkerThread();
        work();
      });
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }
  // Runs first on every thread StartThread starts. Interrupts and
  // termination signals are handled on the main thread, which writes the
  // console they restore: a POSIX backend blocks them in the calling
  // thread; a backend without such signals does nothing.
  virtual void PrepareWorkerThread() = 0;

  // ---- console ------------------------------------------------------------
  virtual void SetTitle(std::string_view title) = 0;
  // Foreground 0..15; keeps the background.
  virtual void SetTextColor(int color) = 0;
  // Background 0..7; keeps the foreground.
  virtual void SetBackgroundColor(int color) = 0;
  // Writes text at the cursor in the current colours and flushes at once.
  // The text is code page 437 bytes; "\r" returns to the start of the line,
  // "\a" sounds the bell. It never contains "\n": use EndLine().
  virtual void Write(std::string_view text) = 0;
  // Moves the cursor to the start of the next line.
  virtual void EndLine() = 0;
  // Blanks the line from the cursor to its end; the cursor stays.
  virtual void ClearToEndOfLine() = 0;
  // Writes one line of a run-time error report to the error stream, starting
  // on a fresh console line when the cursor is not at the start of one.
  virtual void WriteErrorLine(std::string_view text) = 0;

  // ---- keyboard -----------------------------------------------------------
  // True when a key can be read without waiting.
  virtual bool KeyWaiting() = 0;
  // Reads one key without echo, waiting for it. A key that gives no
  // character reads as 0, and its key code on the next call. When no key can
  // ever come (input closed), returns Esc.
  virtual std::uint8_t ReadKey() = 0;

  // ---- drives -------------------------------------------------------------
  // Bit n set when drive letter 'A' + n exists.
  virtual std::uint32_t LogicalDrives() = 0;
  // The category of drive `letter` (upper case); kInvalid for a letter that
  // does not exist. Each backend knows how its host names file systems and
  // drive kinds, so the mapping lives here.
  virtual DriveCategory DriveCategoryOf(char letter) = 0;

  // ---- naming -------------------------------------------------------------
  // The characters that end a directory part of a name ("\\:/" on Win32,
  // "/\\:" on POSIX).
  virtual std::string_view Separators() const = 0;
  // The separator the walk appends to a directory ("\\" or "/").
  virtual char DirectorySeparator() const = 0;

  // ---- names as the user sees and types them ------------------------------
  // A file system's name as console lines and the report show it: on POSIX
  // every control a terminal would obey is written as "?"
  // (common::WithoutTerminalControls), so a name can neither drive the
  // terminal nor forge a line; a Win32 backend shows names as they are. Only
  // for showing: files are still opened, scanned and deleted by the real name.
  // Written into `*shown`, whose room is reused, so that showing a name
  // costs no allocation once the room fits.
  virtual void ShowName(std::string_view name, std::string* shown) const = 0;
  // The same as a string of its own.
  [[nodiscard]] std::string ShownName(std::string_view name) const {
    std::string shown;
    ShowName(name, &shown);
    return shown;
  }
  // The width of the console in columns; 0 when the output is no terminal or
  // its width is unknown.
  virtual std::size_t ConsoleWidth() = 0;
  // The target `typed` on the command line as the host spells it, to start
  // a walk from: on POSIX each component resolved by the case rules of the
  // names, a "C:" prefix replaced by the folder that stands for the drive, so
  // that every name the walk shows exists as shown (a component that matches
  // nothing keeps its typed spelling); a Win32 backend upper-cases it.
  virtual std::string HostSpelling(std::string_view typed) = 0;

  // ---- directory search ---------------------------------------------------
  // Starts a search for `pattern`: a directory part and a last component
  // that may hold "*" and "?" (matched without regard to ASCII case; "*.*"
  // matches every name). Returns nullptr when nothing matches or the
  // directory cannot be listed; `*status` (optional) then receives the
  // system's error number, or 0 when the directory was listed and simply held
  // no match.
  virtual std::unique_ptr<DirSearch> FindFirst(std::string_view pattern,
                                               Status* status = nullptr) = 0;
  // The entries of the kind `listing` names in the walked directory
  // `directory` that match `pattern` (a last component as FindFirst takes
  // it), in the order FindFirst gives them. The directory is the one the
  // walk found: a directory entry of a listing is reached from the
  // directory that listing held, never through a link, so one swapped for
  // a link since it was listed fails (ENOTDIR or ELOOP) instead of listing
  // what the link leads to; a user-named one is reached as named. A walk
  // lists a directory twice, its files and then its subdirectories, so a
  // backend may keep what the first listing opened in the entry. Returns
  // nullptr when the directory cannot be listed, with the system's error
  // number in `*status` (0 when it was listed).
  virtual std::unique_ptr<EntrySearch> ListEntries(WalkedEntry& directory, std::string_view pattern,
                                                   TreeListing listing, Status* status) = 0;

  // ---- files --------------------------------------------------------------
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
  // Opens for reading the file a walk found: a listing's entry from the
  // directory that listing held, taken as spelled and never through a link;
  // a user-named one as named, links followed. Only a regular file is ever
  // opened: anything else, also an entry swapped for a FIFO, device, link or
  // directory since it was listed, fails without being opened (ELOOP for a
  // link, EISDIR for a directory, EINVAL for any other kind, ENOENT when the
  // entry is gone): nothing is opened for reading before its type has been
  // checked on the very object opened. For an entry its listing delivered
  // without a look, the open's look is recorded in it (WalkedEntry::size
  // and gone). A Win32 backend opens the name as it stands.
  virtual std::unique_ptr<File> OpenEntry(WalkedEntry& file, Status* status) = 0;
  // Deletes the walked file `file` that a scan read, even when it is
  // read-only, but only while its entry still names the object the scan
  // read (`scanned`, from File::Scanned of the scan's open): the entry is
  // found again in the directory the walk held, never by a path resolved
  // again from the root, and checked before anything is changed. Then the
  // read-only, hidden and system attributes of that object are cleared
  // through a handle of it, never by name (a failure there is ignored: the
  // delete then says why it failed), and the entry is removed, returning
  // the delete's status. An entry that names another object now, and a
  // scan that read no object (nullptr), fail as the deletion of a vanished
  // file fails (ENOENT on POSIX, ERROR_FILE_NOT_FOUND on Win32); a link
  // (also a target the user named, which the scan read through it) is
  // refused with ELOOP, a directory with EISDIR, anything else but a
  // regular file with EINVAL; either way nothing is changed. A backend
  // where a file's mode belongs to every hard link of it (POSIX) leaves the
  // mode the other links share as it was.
  virtual Status RemoveScannedFile(const WalkedEntry& file, const ScannedObject* scanned) = 0;

  // ---- a folder's own entries ---------------------------------------------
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

  // ---- clock --------------------------------------------------------------
  virtual LocalTime Now() = 0;
  virtual void Sleep(int milliseconds) = 0;
};

}  // namespace zorv::platform
