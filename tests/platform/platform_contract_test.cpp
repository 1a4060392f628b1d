// The platform contract, case by case, on every backend: directory search
// (order, wildcards, case), attributes, read-only, sizes above 4 GB,
// creating, appending, whole appends that a failure leaves untorn, a file
// made whole or left as it is, reading at the end, deleting, missing
// names; a
// folder's lock, removal as an entry, reading back what was written; and
// workers that open and read a walk's files while it lists ahead and
// deletes.
//
// Every case starts from the same scratch tree:
//
//   C:\work\  Alpha.exe  beta.TXT  big.bin (5 GiB)  c.d.e  data.bin  .hid
//             locked.txt (read-only)  README  sub\  sys.dat  x1  x22
#include "platform_contract.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "platform/memory/memory_platform.h"

namespace zorv::platform::contract {

namespace {

constexpr std::uint64_t kBigSize = 5ULL << 30;

// "error N" for a failed status, "ok" otherwise.
std::string StatusText(Status status) {
  return status.ok() ? "ok" : "error " + std::to_string(status.code);
}

// The names a search delivers, separated by blanks; "(none)" for an empty
// match, "error N" for a directory that cannot be listed.
std::string SearchText(std::unique_ptr<DirSearch> search, Status status) {
  if (search == nullptr) return status.ok() ? "(none)" : StatusText(status);
  std::string names;
  DirEntry entry;
  while (search->Next(&entry)) names += (names.empty() ? "" : " ") + entry.name;
  return names;
}

std::string Listing(Platform& p, std::string_view pattern) {
  Status status{99};
  auto search = p.files().FindFirst(pattern, &status);
  return SearchText(std::move(search), status);
}

// The leaves of the entries a walk's listing of `directory` delivers,
// separated by blanks; "(none)" for an empty match, "error N" for a
// directory that cannot be listed.
std::string EntriesText(Platform& p, WalkedEntry& directory, TreeListing listing,
                        std::string_view pattern = "*.*") {
  Status status{99};
  auto search = p.tree().ListEntries(directory, pattern, listing, &status);
  if (search == nullptr) return status.ok() ? "(none)" : StatusText(status);
  std::string names;
  WalkedEntry entry;
  while (search->Next(&entry)) names += (names.empty() ? "" : " ") + std::string(entry.leaf());
  return names;
}

// The same for the directory `name` (ending with its separator) that the
// user named.
std::string NamedListing(Platform& p, std::string_view name, TreeListing listing,
                         std::string_view pattern = "*.*") {
  auto directory = WalkedEntry::UserNamed(name);
  return EntriesText(p, directory, listing, pattern);
}

// The entry `leaf` of the listing of the kind `listing` of the directory
// `name` that the user named; an entry without a name when it has none.
WalkedEntry ListedEntry(Platform& p, std::string_view name, std::string_view leaf,
                        TreeListing listing = TreeListing::kFiles) {
  auto directory = WalkedEntry::UserNamed(name);
  Status status;
  auto search = p.tree().ListEntries(directory, "*.*", listing, &status);
  for (WalkedEntry entry; search != nullptr && search->Next(&entry);) {
    if (entry.leaf() == leaf) return entry;
  }
  return {};
}

// The attributes as letters: R read-only, H hidden, S system, D directory,
// A archive.
std::string AttributeText(std::uint32_t attributes) {
  std::string text;
  for (auto [bit, letter] : {std::pair{kAttrReadOnly, 'R'}, {kAttrHidden, 'H'}, {kAttrSystem, 'S'},
                             {kAttrDirectory, 'D'}, {kAttrArchive, 'A'}}) {
    if ((attributes & bit) != 0) text += letter;
  }
  return text;
}

// "name:ATTRIBUTES" of the entry a search for `name` gives.
std::string EntryText(Platform& p, std::string_view name) {
  Status status;
  auto search = p.files().FindFirst(name, &status);
  DirEntry entry;
  if (search == nullptr || !search->Next(&entry)) return StatusText(status);
  return entry.name + ":" + AttributeText(entry.attributes);
}

// The status of an open, as "ok" or "error N".
std::string OpenText(std::unique_ptr<File> file, Status status) {
  return file != nullptr ? "ok" : StatusText(status);
}

std::string OpenForText(Platform& p, std::string_view name, Access access) {
  Status status;
  auto file = p.files().OpenExisting(name, access, Share::kReadWrite, &status);
  return OpenText(std::move(file), status);
}

// Reads up to `length` bytes at `offset`: the bytes read, or "error N".
std::string ReadAt(Platform& p, std::string_view name, std::int64_t offset, std::size_t length) {
  Status status;
  auto file = p.files().OpenExisting(name, Access::kRead, Share::kReadWrite, &status);
  if (file == nullptr) return StatusText(status);
  if (status = file->Seek(offset); !status.ok()) return StatusText(status);
  std::string bytes(length, '?');
  std::size_t got = 0;
  if (status = file->Read(bytes.data(), length, &got); !status.ok()) return StatusText(status);
  bytes.resize(got);
  return bytes;
}

// Writes `text` through a file that `open` gave and closes it.
std::string WriteText(std::unique_ptr<File> file, Status status, std::string_view text) {
  if (file == nullptr) return StatusText(status);
  if (status = file->Write(text.data(), text.size()); !status.ok()) return StatusText(status);
  return StatusText(file->Close());
}

// The status of a folder lock, as "ok" or "error N".
std::string LockText(const std::unique_ptr<FolderLock>& lock, Status status) {
  return lock != nullptr ? "ok" : StatusText(status);
}

// Opens the walked file `file` and reads up to 64 bytes: the bytes, or
// "error N".
std::string ReadEntry(Platform& p, WalkedEntry& file) {
  Status status;
  auto opened = p.tree().OpenEntry(file, &status);
  if (opened == nullptr) return StatusText(status);
  std::string bytes(64, '?');
  std::size_t got = 0;
  if (status = opened->Read(bytes.data(), bytes.size(), &got); !status.ok()) return StatusText(status);
  bytes.resize(got);
  return bytes;
}

// Deletes the walked file `file` as a run deletes a file it scanned: opened,
// then removed as the object that open read (none when it failed).
Status RemoveScanned(Platform& p, WalkedEntry& file) {
  Status status;
  auto opened = p.tree().OpenEntry(file, &status);
  const std::optional<ScannedObject> scanned = opened ? opened->Scanned() : std::nullopt;
  opened.reset();
  return p.tree().RemoveScannedFile(file, scanned ? &*scanned : nullptr);
}

std::string Join(std::initializer_list<std::string> parts) {
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : " | ") + part;
  return joined;
}

// ---- a walk with workers ----------------------------------------------------
// The scratch tree of a walk: work\walk\dN (N < kWalkedDirectories) each
// with kWalkedFiles files to scan, a file the walk deletes as it meets it
// and a subdirectory; work\walk\named with kWalkedFiles files that no
// listing delivers (a mask's matches, reached by name).
constexpr int kWalkedDirectories = 4;
constexpr int kWalkedFiles = 40;
constexpr int kWorkers = 4;
constexpr std::string_view kDeletedAsMet = "gone.tmp";

// The contents of a file of the walk: its name and then enough to take
// several reads.
std::string WalkedContents(std::string_view directory, int file) {
  std::string contents = std::string(directory) + " file " + std::to_string(file) + " ";
  contents.append(static_cast<std::size_t>(100 + 37 * file), static_cast<char>('a' + file % 26));
  return contents;
}

std::string WalkedLeaf(int file) { return "f" + std::to_string(file) + ".com"; }

void AddWalkTree(Scratch& s) {
  for (int d = 0; d <= kWalkedDirectories; ++d) {
    const std::string directory = d < kWalkedDirectories ? "d" + std::to_string(d) : "named";
    for (int f = 0; f < kWalkedFiles; ++f) {
      s.AddFile("work/walk/" + directory + "/" + WalkedLeaf(f), WalkedContents(directory, f), kAttrArchive);
    }
    if (d == kWalkedDirectories) break;
    s.AddFile("work/walk/" + directory + "/" + std::string(kDeletedAsMet), "x", kAttrReadOnly | kAttrArchive);
    s.AddDirectory("work/walk/" + directory + "/sub");
  }
}

// A file handed to the workers, and what its read left for its deletion.
struct HandedFile {
  WalkedEntry entry;
  bool listed = false;  // a listing's, which knows its size once it is open
  std::optional<ScannedObject> scanned;
};

// What the workers share with the walk: the files to open, those read
// (for the walk to delete), and what the reads found.
struct WalkQueue {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<HandedFile> toOpen;  // taken newest first, so opens come out of order
  std::vector<HandedFile> read;
  std::size_t handed = 0, finished = 0;
  bool walked = false;
  int right = 0, wrong = 0;
};

// Opens, sizes and reads one file as a scan does, checking what it gives;
// keeps what the open knew of the object for its deletion.
bool ReadsAsWritten(Platform& p, HandedFile& handed, const std::string& expected) {
  Status status;
  auto file = p.tree().OpenEntry(handed.entry, &status);
  if (file == nullptr) return false;
  handed.scanned = file->Scanned();
  std::int64_t size = -1;
  if (!file->Size(&size).ok() || size != static_cast<std::int64_t>(expected.size())) return false;
  std::string contents;
  char block[64];
  for (std::size_t got = 1; got != 0;) {
    if (!file->Read(block, sizeof block, &got).ok()) return false;
    contents.append(block, got);
  }
  std::size_t atTail = 0;
  char tail[8];
  const bool tailRight = file->ReadAt(size - 8, tail, sizeof tail, &atTail).ok() && atTail == 8 &&
                         std::string_view(tail, 8) == std::string_view(expected).substr(expected.size() - 8);
  return tailRight && contents == expected && file->Close().ok() &&
         (!handed.listed || handed.entry.size() == expected.size());
}

void Work(Platform& p, WalkQueue& queue, const std::map<std::string, std::string>& expected) {
  std::unique_lock<std::mutex> lock(queue.mutex);
  for (;;) {
    queue.changed.wait(lock, [&] { return !queue.toOpen.empty() || queue.walked; });
    if (queue.toOpen.empty()) return;
    HandedFile handed = std::move(queue.toOpen.back());
    queue.toOpen.pop_back();
    lock.unlock();
    const bool right = ReadsAsWritten(p, handed, expected.at(handed.entry.name()));
    lock.lock();
    ++(right ? queue.right : queue.wrong);
    queue.read.push_back(std::move(handed));
    ++queue.finished;
    queue.changed.notify_all();
  }
}

// The walk on the main thread: lists each directory's files and hands
// them to the workers, up to kMaxFilesAhead ahead of the oldest not yet
// read, deleting each file once it has been read and the file it is to
// delete as it meets it, then lists the directory's subdirectories and
// the first of them; the named files are handed on between directories.
// Gives what the workers read and what the walk deleted and left.
std::string WalkWithWorkers(Scratch& s) {
  AddWalkTree(s);
  Platform& p = s.platform();
  const char separator = p.tree().DirectorySeparator();
  auto base = WalkedEntry::UserNamed(std::string("C:\\work\\walk") + separator);
  std::map<std::string, std::string> expected;
  for (int d = 0; d <= kWalkedDirectories; ++d) {
    const std::string directory = d < kWalkedDirectories ? "d" + std::to_string(d) : "named";
    for (int f = 0; f < kWalkedFiles; ++f) {
      expected[base.name() + directory + separator + WalkedLeaf(f)] = WalkedContents(directory, f);
    }
  }
  WalkQueue queue;
  std::vector<std::thread> workers;
  for (int i = 0; i < kWorkers; ++i) {
    workers.emplace_back([&] { Work(p, queue, expected); });
  }
  int deletedAsMet = 0, deletedRead = 0, subdirectories = 0;
  std::vector<HandedFile> toDelete;
  // Deletes the files read so far, outside the queue's lock.
  auto deleteRead = [&](std::unique_lock<std::mutex>& lock) {
    toDelete.swap(queue.read);
    lock.unlock();
    for (const HandedFile& file : toDelete) {
      deletedRead += p.tree().RemoveScannedFile(file.entry, file.scanned ? &*file.scanned : nullptr).ok();
    }
    toDelete.clear();
    lock.lock();
  };
  auto hand = [&](WalkedEntry entry, bool listed) {
    std::unique_lock<std::mutex> lock(queue.mutex);
    queue.changed.wait(lock, [&] { return queue.handed - queue.finished < kMaxFilesAhead; });
    queue.toOpen.push_back({std::move(entry), listed, std::nullopt});
    ++queue.handed;
    queue.changed.notify_all();
    deleteRead(lock);
  };
  std::vector<WalkedEntry> directories;
  {
    Status status;
    auto listed = p.tree().ListEntries(base, "d*", TreeListing::kDirectories, &status);
    for (WalkedEntry entry; listed != nullptr && listed->Next(&entry);) {
      directories.push_back(std::move(entry));
    }
  }
  for (std::size_t d = 0; d < directories.size(); ++d) {
    WalkedEntry& directory = directories[d];
    Status status;
    auto files = p.tree().ListEntries(directory, "*.*", TreeListing::kFiles, &status);
    for (WalkedEntry entry; files != nullptr && files->Next(&entry);) {
      if (entry.leaf() == kDeletedAsMet) {
        deletedAsMet += RemoveScanned(p, entry).ok();
      } else {
        hand(std::move(entry), true);
      }
    }
    files.reset();
    auto below = p.tree().ListEntries(directory, "*.*", TreeListing::kDirectories, &status);
    for (WalkedEntry entry; below != nullptr && below->Next(&entry);) {
      ++subdirectories;
      static_cast<void>(p.tree().ListEntries(entry, "*.*", TreeListing::kFiles, &status));
    }
    for (std::size_t f = d; f < kWalkedFiles; f += kWalkedDirectories) {
      hand(WalkedEntry::UserNamed(base.name() + "named" + separator + WalkedLeaf(static_cast<int>(f))),
           false);
    }
  }
  {
    std::unique_lock<std::mutex> lock(queue.mutex);
    queue.walked = true;
    queue.changed.notify_all();
    queue.changed.wait(lock, [&] { return queue.finished == queue.handed; });
    deleteRead(lock);
  }
  for (std::thread& worker : workers) worker.join();
  std::string left;
  for (WalkedEntry& directory : directories) {
    left += (left.empty() ? "" : " ") + EntriesText(p, directory, TreeListing::kFiles);
  }
  return Join({std::to_string(queue.right) + " read right", std::to_string(queue.wrong) + " wrong",
               std::to_string(deletedRead) + " deleted once read",
               std::to_string(deletedAsMet) + " deleted as met",
               std::to_string(directories.size()) + " directories",
               std::to_string(subdirectories) + " subdirectories", "left: " + left});
}

}  // namespace

const std::vector<ContractCase>& ContractCases() {
  static const std::vector<ContractCase> cases = {
    // ---- directory search ----------------------------------------------------
    {"StarDotStarMatchesEveryName",
     [](Scratch& s) { return Listing(s.platform(), "C:\\work\\*.*"); },
     ". .. .hid Alpha.exe beta.TXT big.bin c.d.e data.bin locked.txt README sub sys.dat x1 x22"},
    {"StarDotMatchesNamesWithoutADot",
     [](Scratch& s) { return Listing(s.platform(), "C:\\work\\*."); }, ". .. README sub x1 x22",
     // Win32 host: wine's "*." matches every name
     ". .. .hid Alpha.exe beta.TXT big.bin c.d.e data.bin locked.txt README sub sys.dat x1 x22"},
    {"QuestionMarkIsOneCharacter",
     [](Scratch& s) {
       return Join({Listing(s.platform(), "C:\\work\\x?"), Listing(s.platform(), "C:\\work\\x??"),
                    Listing(s.platform(), "C:\\work\\?.d.?"), Listing(s.platform(), "C:\\work\\x?2")});
     },
     "x1 | x22 | c.d.e | x22"},
    {"WildcardsIgnoreCase",
     [](Scratch& s) {
       return Join({Listing(s.platform(), "C:\\work\\*.EXE"), Listing(s.platform(), "C:\\work\\ALPHA.*"),
                    Listing(s.platform(), "C:\\work\\b*.txt"), Listing(s.platform(), "c:/WORK/readme.*")});
     },
     "Alpha.exe | Alpha.exe | beta.TXT | README"},
    {"NamesResolveIgnoringCase",
     [](Scratch& s) {
       return Join({Listing(s.platform(), "C:\\WORK\\BETA.txt"),
                    ReadAt(s.platform(), "C:\\WORK\\ALPHA.EXE", 0, 64)});
     },
     "beta.TXT | MZ alpha"},
    {"ARootListsDotEntriesWhereTheHostDoes",
     [](Scratch& s) { return Listing(s.platform(), "C:\\*.*"); },
     {". .. work", "work", ". .. work"},
     // Win32 host: the folder that stands for C: is a subfolder, with dot entries
     ". .. work"},
    {"AnEmptyMatchIsNoError",
     [](Scratch& s) {
       return Join({Listing(s.platform(), "C:\\work\\*.com"), Listing(s.platform(), "C:\\nowhere\\*.*"),
                    Listing(s.platform(), "C:\\work\\x1\\*.*")});
     },
     "(none) | error 2 | error 20",
     "(none) | error 3 | error 123"},

    // ---- attributes ------------------------------------------------------------
    {"AttributesOfEntries",
     [](Scratch& s) {
       std::string text;
       for (const char* name : {"C:\\work\\.", "C:\\work\\.hid", "C:\\work\\sys.dat",
                                "C:\\work\\locked.txt", "C:\\work\\sub", "C:\\work\\x1"}) {
         text += (text.empty() ? "" : " ") + EntryText(s.platform(), name);
       }
       return text;
     },
     {".:HD .hid:HA sys.dat:SA locked.txt:RA sub:D x1:A",
      ".:D .hid:HA sys.dat:SA locked.txt:RA sub:D x1:A",
      ".:HD .hid:HA sys.dat:A locked.txt:RA sub:D x1:A"},
     // Win32 host: "C:\work\." is found as the folder itself
     "work:D .hid:HA sys.dat:SA locked.txt:RA sub:D x1:A"},
    // ---- read-only -------------------------------------------------------------
    {"ReadOnlyRefusesWriteAccess",
     [](Scratch& s) {
       Platform& p = s.platform();
       Status append, create;
       auto appended = p.files().OpenAppend("C:\\work\\locked.txt", &append);
       auto created = p.files().Create("C:\\work\\LOCKED.TXT", &create);
       return Join({OpenForText(p, "C:\\work\\locked.txt", Access::kWrite),
                    OpenForText(p, "C:\\work\\locked.txt", Access::kReadWrite),
                    OpenText(std::move(appended), append), OpenText(std::move(created), create),
                    s.Contents("work/locked.txt"), OpenForText(p, "C:\\work\\locked.txt", Access::kRead)});
     },
     "error 13 | error 13 | error 13 | error 13 | keep | ok",
     "error 5 | error 5 | error 5 | error 5 | keep | ok"},
    {"ScannedDeletionRemovesTheScannedObjectOrNothing",
     [](Scratch& s) {
       // A read-only file the scan read goes; a file whose scan read
       // nothing stays. (An object put in the place of a scanned one is
       // each backend's own test: a Win32 host lets no file take the name
       // of one the scan still holds.)
       Platform& p = s.platform();
       WalkedEntry locked = ListedEntry(p, "C:\\work\\", "locked.txt");
       const std::string removed = StatusText(RemoveScanned(p, locked));
       const std::string gone = s.Exists("work/locked.txt") ? "kept" : "gone";
       const std::string unread = StatusText(p.tree().RemoveScannedFile(ListedEntry(p, "C:\\work\\", "x1"), nullptr));
       return Join({removed, gone, unread, s.Exists("work/x1") ? "kept" : "gone"});
     },
     "ok | gone | error 2 | kept"},

    // ---- sizes -----------------------------------------------------------------
    {"SizesAboveFourGigabytes",
     [](Scratch& s) {
       Platform& p = s.platform();
       auto search = p.files().FindFirst("C:\\work\\big.bin", nullptr);
       DirEntry entry;
       const std::string listed =
           search != nullptr && search->Next(&entry) ? std::to_string(entry.size) : "none";
       Status status;
       auto file = p.files().OpenExisting("C:\\work\\big.bin", Access::kRead, Share::kReadWrite, &status);
       std::int64_t size = -1;
       if (file != nullptr) status = file->Size(&size);
       const std::string tail = ReadAt(p, "C:\\work\\big.bin", kBigSize - 3, 16);
       return Join({listed, std::to_string(size), std::to_string(tail.size()),
                    tail == std::string(3, '\0') ? "zeros" : "other bytes"});
     },
     "5368709120 | 5368709120 | 3 | zeros"},

    // ---- creating and appending ----------------------------------------------------
    {"CreateNewRefusesAnExistingEntry",
     [](Scratch& s) {
       Platform& p = s.platform();
       Status a, b, c, d;
       auto same = p.files().CreateNew("C:\\work\\x1", &a);
       auto otherCase = p.files().CreateNew("C:\\work\\X1", &b);
       auto directory = p.files().CreateNew("C:\\work\\sub", &c);
       auto fresh = p.files().CreateNew("C:\\work\\fresh.tmp", &d);
       return Join({OpenText(std::move(same), a), OpenText(std::move(otherCase), b),
                    OpenText(std::move(directory), c), s.Contents("work/x1"),
                    WriteText(std::move(fresh), d, "new"), s.Contents("work/fresh.tmp")});
     },
     "error 17 | error 17 | error 17 | 1 | ok | new",
     "error 80 | error 80 | error 80 | 1 | ok | new"},
    {"CreateTruncatesOrMakesAFile",
     [](Scratch& s) {
       Platform& p = s.platform();
       Status a, b, c;
       auto existing = p.files().Create("C:\\work\\x22", &a);
       const std::string rewritten = WriteText(std::move(existing), a, "new");
       auto made = p.files().Create("C:\\work\\sub\\made.txt", &b);
       const std::string written = WriteText(std::move(made), b, "made");
       auto nowhere = p.files().Create("C:\\nowhere\\x.txt", &c);
       return Join({rewritten, s.Contents("work/x22"), written, s.Contents("work/sub/made.txt"),
                    OpenText(std::move(nowhere), c)});
     },
     "ok | new | ok | made | error 2",
     "ok | new | ok | made | error 3"},
    {"AppendWritesAtTheEnd",
     [](Scratch& s) {
       Platform& p = s.platform();
       Status status, missing;
       auto file = p.files().OpenAppend("C:\\work\\DATA.BIN", &status);
       if (file != nullptr) static_cast<void>(file->Seek(0));  // every write still goes to the end
       const std::string appended = WriteText(std::move(file), status, "AB");
       auto none = p.files().OpenAppend("C:\\work\\missing.txt", &missing);
       return Join({appended, s.Contents("work/data.bin"), OpenText(std::move(none), missing)});
     },
     "ok | 0123456789AB | error 2"},

    {"AppendWholeGoesToTheEndThroughEveryOpen",
     [](Scratch& s) {
       // Two opens of one file, as two runs have: each write goes after
       // the other's, wherever either file's position was left.
       Platform& p = s.platform();
       Status a, b;
       auto first = p.files().OpenAppend("C:\\work\\data.bin", &a);
       auto second = p.files().OpenAppend("C:\\work\\DATA.BIN", &b);
       if (first == nullptr || second == nullptr) return Join({StatusText(a), StatusText(b)});
       static_cast<void>(first->Seek(0));
       const Status one = first->AppendWhole("AB", 2);
       const Status two = second->AppendWhole("CD", 2);
       const Status three = first->AppendWhole("EF", 2);
       return Join({StatusText(one), StatusText(two), StatusText(three), StatusText(first->Close()),
                    StatusText(second->Close()), s.Contents("work/data.bin")});
     },
     "ok | ok | ok | ok | ok | 0123456789ABCDEF"},
    {"AppendWholeCutsOffWhatAFailedWriteLeft",
     [](Scratch& s) {
       // Under a limit of 14 bytes "AB\r\n" fits after the 10 bytes there
       // and "CD\r\n" does not: the part of it that fitted goes again.
       Status status;
       auto file = s.platform().files().OpenAppend("C:\\work\\data.bin", &status);
       if (file == nullptr) return StatusText(status);
       if (!s.LimitFileSize(14)) return std::string("no limit here");
       const Status fits = file->AppendWhole("AB\r\n", 4);
       const Status cut = file->AppendWhole("CD\r\n", 4);
       return Join({StatusText(fits), StatusText(cut), s.Contents("work/data.bin")});
     },
     "ok | error 27 | 0123456789AB\r\n",
     // Win32 host: nothing in the process limits a file's size
     "no limit here"},
    {"EnsureFileMakesAFileWholeOrLeavesWhatIsThere",
     [](Scratch& s) {
       Platform& p = s.platform();
       const std::string made = StatusText(p.files().EnsureFile("C:\\work\\new.txt", "head\r\n"));
       const std::string again = StatusText(p.files().EnsureFile("C:\\work\\new.txt", "other"));
       const std::string file = StatusText(p.files().EnsureFile("C:\\work\\x1", "other"));
       const std::string directory = StatusText(p.files().EnsureFile("C:\\work\\sub", "other"));
       const std::string nowhere = StatusText(p.files().EnsureFile("C:\\nowhere\\x.txt", "other"));
       // No temporary name stays behind.
       return Join({made, s.Contents("work/new.txt"), again, s.Contents("work/new.txt"), file,
                    s.Contents("work/x1"), directory, s.Exists("work/sub") ? "kept" : "gone",
                    nowhere, Listing(p, "C:\\work\\*.*")});
     },
     "ok | head\r\n | ok | head\r\n | ok | 1 | ok | kept | error 2 | "
     ". .. .hid Alpha.exe beta.TXT big.bin c.d.e data.bin locked.txt new.txt README sub sys.dat "
     "x1 x22",
     "ok | head\r\n | ok | head\r\n | ok | 1 | ok | kept | error 3 | "
     ". .. .hid Alpha.exe beta.TXT big.bin c.d.e data.bin locked.txt new.txt README sub sys.dat "
     "x1 x22"},
    {"EnsureFileUnderALimitMakesNothing",
     [](Scratch& s) {
       if (!s.LimitFileSize(4)) return std::string("no limit here");
       const std::string made =
           StatusText(s.platform().files().EnsureFile("C:\\work\\new.txt", "header\r\n"));
       return Join({made, s.Exists("work/new.txt") ? "made" : "none",
                    Listing(s.platform(), "C:\\work\\*.tmp")});
     },
     "error 27 | none | (none)",
     "no limit here"},

    // ---- reading ---------------------------------------------------------------
    {"ReadsAreShortAtTheEnd",
     [](Scratch& s) {
       Platform& p = s.platform();
       Status status;
       auto file = p.files().OpenExisting("C:\\work\\data.bin", Access::kRead, Share::kReadWrite, &status);
       if (file == nullptr) return StatusText(status);
       char buffer[16];
       std::size_t first = 0, second = 99;
       const Status seek = file->Seek(7);
       const Status read = file->Read(buffer, sizeof buffer, &first);
       const Status atEnd = file->Read(buffer, sizeof buffer, &second);
       const std::string pastEnd = ReadAt(p, "C:\\work\\data.bin", 100, 4);
       return Join({StatusText(seek), StatusText(read), std::string(buffer, first), StatusText(atEnd),
                    std::to_string(second), std::to_string(pastEnd.size()), StatusText(file->Close())});
     },
     "ok | ok | 789 | ok | 0 | 0 | ok"},

    // ---- deleting and missing names ------------------------------------------------
    {"ADirectoryEntryIsNeitherOpenedNorDeleted",
     [](Scratch& s) {
       Platform& p = s.platform();
       WalkedEntry sub = ListedEntry(p, "C:\\work\\", "sub", TreeListing::kDirectories);
       Status status;
       auto opened = p.tree().OpenEntry(sub, &status);
       return Join({OpenText(std::move(opened), status), StatusText(p.tree().RemoveScannedFile(sub, nullptr)),
                    s.Exists("work/sub") ? "kept" : "gone", OpenForText(p, "C:\\work\\sub", Access::kRead)});
     },
     "error 21 | error 2 | kept | error 21",
     "error 5 | error 2 | kept | error 5"},
    {"AUserNamedEntryIsFoundAsNamesAreAndAListedOneKeepsItsSpelling",
     [](Scratch& s) {
       // The name the user gave is found as the host finds names; what the
       // listing below it delivers is named as the file system spells it.
       Platform& p = s.platform();
       auto named = WalkedEntry::UserNamed("C:\\WORK\\X22");
       WalkedEntry listed = ListedEntry(p, "C:\\WORK\\", "x22");
       const std::string read = ReadEntry(p, named);
       const std::string removed = StatusText(RemoveScanned(p, listed));
       return Join({read, listed.name(), removed, s.Exists("work/x22") ? "kept" : "gone"});
     },
     "22 | C:\\WORK\\x22 | ok | gone"},
    {"AListedEntryIsReachedAsTheListingSpelledIt",
     [](Scratch& s) {
       // An entry the listing found is reached by its own spelling: a POSIX
       // host tries no other case, so a file put in its place under
       // another case is not it.
       Platform& p = s.platform();
       WalkedEntry listed = ListedEntry(p, "C:\\work\\", "x1");
       const std::string removed = StatusText(p.files().RemoveEntry("C:\\work\\x1"));
       s.AddFile("work/X1", "other", kAttrArchive);
       return Join({removed, ReadEntry(p, listed)});
     },
     {"ok | error 2", "ok | other", "ok | error 2"}},
    {"AListedDirectoryIsListedAsTheListingFoundIt",
     [](Scratch& s) {
       Platform& p = s.platform();
       WalkedEntry sub = ListedEntry(p, "C:\\WORK\\", "sub", TreeListing::kDirectories);
       s.AddFile("work/sub/inside", "x", kAttrArchive);
       return Join({EntriesText(p, sub, TreeListing::kFiles),
                    NamedListing(p, "C:\\WORK\\SUB\\", TreeListing::kFiles),
                    NamedListing(p, "C:\\WORK\\x1\\", TreeListing::kFiles),
                    NamedListing(p, "C:\\WORK\\gone\\", TreeListing::kFiles)});
     },
     "inside | inside | error 20 | error 2",
     "inside | inside | error 123 | error 3"},
    {"AWalksListingsSplitFilesFromDirectories",
     [](Scratch& s) {
       Platform& p = s.platform();
       return Join({NamedListing(p, "C:\\work\\", TreeListing::kFiles),
                    NamedListing(p, "C:\\work\\", TreeListing::kDirectories),
                    NamedListing(p, "C:\\work\\", TreeListing::kFiles, "*."),
                    NamedListing(p, "C:\\work\\sub\\", TreeListing::kFiles)});
     },
     ".hid Alpha.exe beta.TXT big.bin c.d.e data.bin locked.txt README sys.dat x1 x22 | sub | "
     "README x1 x22 | (none)",
     // Win32 host: wine's "*." matches every name
     ".hid Alpha.exe beta.TXT big.bin c.d.e data.bin locked.txt README sys.dat x1 x22 | sub | "
     ".hid Alpha.exe beta.TXT big.bin c.d.e data.bin locked.txt README sys.dat x1 x22 | (none)"},
    {"EachFileHasItsSizeFromTheListingOrFromItsOpen",
     [](Scratch& s) {
       // Each file's size, from the listing or, where the listing left it
       // to the open, from the open's look, which finds a file gone since
       // the listing gone; where the listing gave it, such a file's open
       // fails.
       Platform& p = s.platform();
       auto work = WalkedEntry::UserNamed("C:\\work\\");
       Status status;
       auto files = p.tree().ListEntries(work, "*.*", TreeListing::kFiles, &status);
       std::vector<WalkedEntry> listed;
       for (WalkedEntry entry; files != nullptr && files->Next(&entry);) listed.push_back(std::move(entry));
       const std::string removed = StatusText(p.files().RemoveEntry("C:\\work\\x22"));
       std::string sizes;
       for (WalkedEntry& entry : listed) {
         const bool opened = p.tree().OpenEntry(entry, &status) != nullptr;
         sizes += (sizes.empty() ? "" : " ") + std::string(entry.leaf()) + "=" +
                  (entry.gone()                 ? std::string("gone")
                   : !opened                    ? StatusText(status)
                   : entry.size() == kBigSize ? std::string("5G")
                                                : std::to_string(entry.size()));
       }
       return Join({removed, sizes});
     },
     {"ok | .hid=0 Alpha.exe=8 beta.TXT=4 big.bin=5G c.d.e=3 data.bin=10 locked.txt=4 README=6 "
      "sys.dat=0 x1=1 x22=error 2",
      "ok | .hid=0 Alpha.exe=8 beta.TXT=4 big.bin=5G c.d.e=3 data.bin=10 locked.txt=4 README=6 "
      "sys.dat=0 x1=1 x22=error 2",
      "ok | .hid=0 Alpha.exe=8 beta.TXT=4 big.bin=5G c.d.e=3 data.bin=10 locked.txt=4 README=6 "
      "sys.dat=0 x1=1 x22=gone"}},
    {"AWalkedNameWithABackslashIsOneEntry",
     [](Scratch& s) {
       // A POSIX listing delivers "back\victim.bat" as one entry's name,
       // and once that entry is gone nothing else is reached under it. On
       // Win32 the same bytes name back\victim.bat.
       s.AddFile("work/back/victim.bat", "clean", kAttrReadOnly | kAttrArchive);
       s.AddFile("work/back\\victim.bat", "found", kAttrReadOnly | kAttrArchive);
       Platform& p = s.platform();
       WalkedEntry walked = ListedEntry(p, "C:\\work\\", "back\\victim.bat");
       if (walked.name().empty()) walked = ListedEntry(p, "C:\\work\\back\\", "victim.bat");
       const std::string read = ReadEntry(p, walked);
       const std::string removed = StatusText(RemoveScanned(p, walked));
       return Join({read, removed, ReadEntry(p, walked), StatusText(RemoveScanned(p, walked)),
                    s.Exists("work/back/victim.bat") ? "kept" : "gone"});
     },
     {"found | ok | error 2 | error 2 | kept", "found | ok | error 2 | error 2 | gone",
      "found | ok | error 2 | error 2 | kept"}},
    {"AMissingFileIsErrorTwo",
     [](Scratch& s) {
       Platform& p = s.platform();
       auto missing = WalkedEntry::UserNamed("C:\\work\\missing.exe");
       return Join({OpenForText(p, "C:\\work\\missing.exe", Access::kRead),
                    OpenForText(p, "C:\\nowhere\\x.exe", Access::kRead), ReadEntry(p, missing),
                    Listing(p, "C:\\work\\missing.exe")});
     },
     "error 2 | error 2 | error 2 | error 2",
     "error 2 | error 3 | error 2 | error 2"},

    // ---- a folder's own entries: its lock, removal as an entry, read-back ----------
    {"AFolderLockIsExclusiveUntilReleasedAndLeavesNoEntry",
     [](Scratch& s) {
       Platform& p = s.platform();
       Status a, b, c, d, e;
       auto first = p.files().LockFolder("C:\\work", 0, &a);
       const std::string held = LockText(p.files().LockFolder("C:\\WORK", 20, &b), b);
       const std::string listed = Listing(p, "C:\\work\\*.*");
       first.reset();
       auto again = p.files().LockFolder("C:\\work", 0, &c);
       return Join({LockText(first, a), held, listed, LockText(again, c),
                    LockText(p.files().LockFolder("C:\\nowhere", 0, &d), d),
                    LockText(p.files().LockFolder("C:\\work\\x1", 0, &e), e)});
     },
     "ok | error 11 | . .. .hid Alpha.exe beta.TXT big.bin c.d.e data.bin locked.txt README sub "
     "sys.dat x1 x22 | ok | error 2 | error 20",
     "ok | error 258 | "
     ". .. .hid Alpha.exe beta.TXT big.bin c.d.e data.bin locked.txt README sub sys.dat x1 x22 | "
     "ok | error 2 | error 267"},
    {"RemoveEntryTakesAnyFileButNoDirectory",
     [](Scratch& s) {
       Platform& p = s.platform();
       const std::string readOnly = StatusText(p.files().RemoveEntry("C:\\work\\locked.txt"));
       const bool readOnlyKept = s.Exists("work/locked.txt");
       const std::string otherCase = StatusText(p.files().RemoveEntry("C:\\WORK\\X22"));
       const bool otherCaseKept = s.Exists("work/x22");
       const std::string directory = StatusText(p.files().RemoveEntry("C:\\work\\sub"));
       return Join({readOnly, readOnlyKept ? "kept" : "gone", otherCase,
                    otherCaseKept ? "kept" : "gone", directory, s.Exists("work/sub") ? "kept" : "gone",
                    StatusText(p.files().RemoveEntry("C:\\work\\missing"))});
     },
     "ok | gone | ok | gone | error 21 | kept | error 2",
     "ok | gone | ok | gone | error 5 | kept | error 2"},
    {"CreateNewReadsBackThroughTheWritingHandle",
     [](Scratch& s) {
       Status status;
       auto file = s.platform().files().CreateNew("C:\\work\\fresh.tmp", &status);
       if (file == nullptr) return StatusText(status);
       const Status written = file->Write("decoded", 7);
       const Status rewound = file->Seek(0);
       char buffer[16];
       std::size_t got = 0;
       const Status read = file->Read(buffer, sizeof buffer, &got);
       return Join({StatusText(written), StatusText(rewound), StatusText(read),
                    std::string(buffer, got), StatusText(file->Close())});
     },
     "ok | ok | ok | decoded | ok"},

    // ---- threads ---------------------------------------------------------------
    {"WorkersReadWalkedFilesWhileTheWalkListsAheadAndDeletes", WalkWithWorkers,
     "200 read right | 0 wrong | 200 deleted once read | 4 deleted as met | 4 directories | "
     "4 subdirectories | left: (none) (none) (none) (none)"},
  };
  return cases;
}

namespace {

// The memory backend under one naming profile, filled through its helpers.
template <NamingProfile kProfile>
class MemoryScratch : public Scratch {
 public:
  MemoryScratch() : platform_(kProfile) {}
  [[nodiscard]] Backend backend() const override {
    return kProfile == NamingProfile::kPosix ? Backend::kMemoryPosix : Backend::kMemoryWin32;
  }
  Platform& platform() override { return platform_; }
  // The last "/" of `relative` ends its directory, so its leaf may hold "\\".
  void AddFile(std::string_view relative, std::string_view contents,
               std::uint32_t attributes) override {
    const std::size_t slash = relative.find_last_of('/');
    platform_.AddFileNamed(Name(relative.substr(0, slash)), relative.substr(slash + 1), contents,
                           attributes);
  }
  void AddDirectory(std::string_view relative) override { platform_.AddDirectory(Name(relative)); }
  void SetSize(std::string_view relative, std::uint64_t size) override {
    platform_.SetFileSize(Name(relative), size);
  }
  bool Exists(std::string_view relative) override { return platform_.Exists(Name(relative)); }
  bool LimitFileSize(std::uint64_t bytes) override {
    platform_.LimitFileSize(bytes);
    return true;
  }
  std::string Contents(std::string_view relative) override {
    return platform_.Contents(Name(relative));
  }

 private:
  static std::string Name(std::string_view relative) { return "C:/" + std::string(relative); }

  MemoryPlatform platform_;
};

}  // namespace

std::string ContractCase::ExpectedFor(Backend backend) const {
  switch (backend) {
    case Backend::kMemoryPosix:
      return expected.memoryPosix;
    case Backend::kMemoryWin32:
      return expected.memoryWin32;
    case Backend::kHostPosix:
      return expected.hostPosix;
    case Backend::kHostWin32:
      break;
  }
  return hostWin32 != nullptr ? hostWin32 : expected.memoryWin32;
}

std::string ContractCaseName(
    const ::testing::TestParamInfo<std::tuple<BackendUnderTest, ContractCase>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

void PlatformContractTest::SetUp() {
  scratch_ = std::get<0>(GetParam()).make();
  scratch_->AddDirectory("work/sub");
  scratch_->AddFile("work/x1", "1", kAttrArchive);
  scratch_->AddFile("work/x22", "22", kAttrArchive);
  scratch_->AddFile("work/README", "readme", kAttrArchive);
  scratch_->AddFile("work/c.d.e", "cde", kAttrArchive);
  scratch_->AddFile("work/Alpha.exe", "MZ alpha", kAttrArchive);
  scratch_->AddFile("work/beta.TXT", "beta", kAttrArchive);
  scratch_->AddFile("work/data.bin", "0123456789", kAttrArchive);
  scratch_->AddFile("work/.hid", "", kAttrHidden | kAttrArchive);
  scratch_->AddFile("work/sys.dat", "", kAttrSystem | kAttrArchive);
  scratch_->AddFile("work/locked.txt", "keep", kAttrReadOnly | kAttrArchive);
  scratch_->AddFile("work/big.bin", "", kAttrArchive);
  scratch_->SetSize("work/big.bin", kBigSize);
}

TEST_P(PlatformContractTest, Holds) {
  const ContractCase& c = std::get<1>(GetParam());
  EXPECT_EQ(c.run(*scratch_), c.ExpectedFor(scratch_->backend()));
}

const BackendUnderTest kMemoryBackends[] = {
    {"MemoryPosix", [] { return std::unique_ptr<Scratch>(new MemoryScratch<NamingProfile::kPosix>); }},
    {"MemoryWin32", [] { return std::unique_ptr<Scratch>(new MemoryScratch<NamingProfile::kWin32>); }},
};

INSTANTIATE_TEST_SUITE_P(Memory, PlatformContractTest,
                         ::testing::Combine(::testing::ValuesIn(kMemoryBackends),
                                            ::testing::ValuesIn(ContractCases())),
                         ContractCaseName);

}  // namespace zorv::platform::contract
