#include "platform/posix/posix_dir_search.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/listed_search.h"
#include "platform/name_rules.h"
#include "platform/posix/posix_file.h"
#include "platform/posix/posix_fs_types.h"
#include "platform/posix/posix_status.h"

namespace zorv::platform {

namespace {

// Large enough for a few hundred entries per call.
constexpr std::size_t kListingBuffer = 32 << 10;

bool Deliverable(unsigned mode) { return S_ISREG(mode) || S_ISDIR(mode); }

std::uint32_t HiddenAttribute(std::string_view name) {
  return name.starts_with('.') ? kAttrHidden : 0;
}

// Fills `entry` in place, so that its name keeps the room it has.
void FillEntry(std::string_view name, const struct stat& st, DirEntry* entry) {
  entry->name.assign(name);
  entry->attributes = AttributesOf(name, st.st_mode);
  entry->size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

DirEntry MakeEntry(std::string_view name, const struct stat& st) {
  DirEntry entry;
  FillEntry(name, st, &entry);
  return entry;
}

// A directory as the listing names it, without its status.
DirEntry ListedDirectory(std::string_view name) {
  DirEntry entry;
  entry.name = std::string(name);
  entry.attributes = kAttrDirectory | HiddenAttribute(name);
  return entry;
}

// Calls `visit(name, type)` for every entry of the directory open as `fd`
// from its position on, until it returns false. The type is the listing's
// (DT_REG, DT_DIR, ..., DT_UNKNOWN where the file system gives none). A
// failed read ends the listing with its error, after the entries before it.
template <typename Visit>
Status ReadDirectory(int fd, Visit visit) {
  alignas(dirent64) char buffer[kListingBuffer];
  for (;;) {
    const ssize_t got = RetryOnInterrupt([&] { return ::getdents64(fd, buffer, sizeof buffer); });
    if (got < 0) return ErrnoStatus();
    if (got == 0) return Status::Ok();
    for (ssize_t at = 0; at < got;) {
      const auto* found = reinterpret_cast<const dirent64*>(buffer + at);
      if (!visit(found->d_name, found->d_type)) return Status::Ok();
      at += found->d_reclen;
    }
  }
}

// The status of the entry `name` of `fd`, not followed. A directory that can
// be read but not searched lists names whose entries cannot be examined:
// that fails (EACCES) as a directory that cannot be listed, while an entry
// gone since it was listed is merely left out.
enum class Examined { kFound, kGone, kRefused };
Examined Examine(int fd, const char* name, struct stat* st, Status* refusal) {
  if (::fstatat(fd, name, st, AT_SYMLINK_NOFOLLOW) == 0) return Examined::kFound;
  if (errno != EACCES) return Examined::kGone;
  *refusal = ErrnoStatus();
  return Examined::kRefused;
}

// What a listing found: its failure, or success with its entries sorted.
Status Settle(std::vector<DirEntry>& entries, Status refusal, Status read) {
  if (refusal.ok() && !read.ok() && entries.empty()) refusal = read;
  if (!refusal.ok()) return refusal;
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return EntryNameLess(a.name, b.name); });
  return Status::Ok();
}

// What FindFirst's listing delivers: its entries sorted, or its failure.
std::unique_ptr<DirSearch> Delivered(std::vector<DirEntry> entries, Status refusal, Status read,
                                     Status* status) {
  if (Status s = Settle(entries, refusal, read); !s.ok()) {
    SetStatus(status, s);
    return nullptr;
  }
  return SearchOver(std::move(entries), status);
}

// The names a listing of files found, in one buffer (a directory's
// listing allocates once, not once per name), each ended by a NUL for the
// calls that take it, with the types the listing gave them.
class ListedFiles {
 public:
  void Add(const char* name, unsigned char type) {
    const std::size_t length = std::strlen(name);
    files_.push_back({names_.size(), length, type});
    names_.append(name, length + 1);
  }
  void Sort() {
    std::sort(files_.begin(), files_.end(), [this](const File& a, const File& b) {
      return EntryNameLess(Name(a), Name(b));
    });
  }
  // Empties it, keeping its room.
  void Clear() {
    names_.clear();
    files_.clear();
  }
  [[nodiscard]] bool empty() const { return files_.empty(); }
  [[nodiscard]] std::size_t size() const { return files_.size(); }
  [[nodiscard]] std::string_view name(std::size_t i) const { return Name(files_[i]); }
  [[nodiscard]] const char* cName(std::size_t i) const { return names_.data() + files_[i].offset; }
  [[nodiscard]] unsigned char type(std::size_t i) const { return files_[i].type; }

 private:
  struct File {
    std::size_t offset;
    std::size_t length;
    unsigned char type;
  };
  [[nodiscard]] std::string_view Name(const File& file) const {
    return std::string_view(names_).substr(file.offset, file.length);
  }

  std::string names_;
  std::vector<File> files_;
};

// The rooms of a listing of files, kept by the thread that listed once the
// search is gone, for its next listing: a walk lists every directory.
struct ListingRooms {
  ListedFiles candidates;
  std::string directoryName;
};

ListingRooms& SpareListingRooms() {
  thread_local ListingRooms spare;
  return spare;
}

// The files of a walk's directory, each an entry of the directory the
// listing holds. A file the listing calls regular is delivered without a
// look, its size and whether it is still one left to its open's look: the
// walk's thread spends no system call on it. A file of unknown type is
// looked at, and so is the first one, which tells whether the directory
// can be searched.
class FilesSearch final : public EntrySearch {
 public:
  FilesSearch(std::shared_ptr<TreeDirectory> directory, std::string_view directoryName,
              ListedFiles candidates)
      : directory_(std::move(directory)),
        directoryName_(std::move(SpareListingRooms().directoryName)),
        candidates_(std::move(candidates)) {
    directoryName_.assign(directoryName);
  }
  FilesSearch(const FilesSearch&) = delete;
  FilesSearch& operator=(const FilesSearch&) = delete;
  ~FilesSearch() override {
    ListingRooms& spare = SpareListingRooms();
    spare.candidates = std::move(candidates_);
    spare.directoryName = std::move(directoryName_);
  }

  // Finds the first file that is still one; false when there is none. The
  // first look tells whether the directory can be searched (EACCES when
  // not); a directory without candidates is looked at itself for that.
  bool Start(Status* refusal) {
    if (candidates_.empty()) {
      struct stat st {};
      static_cast<void>(Examine(directory_->fd.get(), ".", &st, refusal));
      return false;
    }
    if (const Status first = LookAtNext(); first.code == EACCES) {
      *refusal = first;
      return false;
    }
    return FindFile();
  }

  bool Next(WalkedEntry* entry) override {
    if (!FindFile()) return false;
    const std::string_view leaf = candidates_.name(next_ - 1);
    if (looked_) {
      EntryAccess::Fill(entry, directoryName_, leaf, AttributesOf(leaf, st_.st_mode),
                        static_cast<std::uint64_t>(st_.st_size), '\0');
    } else {
      EntryAccess::Fill(entry, directoryName_, leaf, kAttrArchive | HiddenAttribute(leaf), 0, '\0');
      EntryAccess::LeaveLookToOpen(entry);
    }
    EntryAccess::Place(*entry) = directory_;
    found_ = false;
    return true;
  }

 private:
  // Whether a file is found, going through the next candidates until one is.
  bool FindFile() {
    while (!found_ && next_ < candidates_.size()) {
      if (candidates_.type(next_) == DT_REG) {
        ++next_;
        looked_ = false;
        found_ = true;
      } else {
        static_cast<void>(LookAtNext());
      }
    }
    return found_;
  }

  // Looks at the next candidate; the status of the look.
  Status LookAtNext() {
    looked_ = true;
    const char* leaf = candidates_.cName(next_++);
    const Status s = ::fstatat(directory_->fd.get(), leaf, &st_, AT_SYMLINK_NOFOLLOW) == 0
                         ? RefuseNonRegular(st_)
                         : ErrnoStatus();
    found_ = s.ok();
    return s;
  }

  std::shared_ptr<TreeDirectory> directory_;
  std::string directoryName_;
  ListedFiles candidates_;
  std::size_t next_ = 0;   // the next candidate to look at
  bool found_ = false;     // a candidate found and not yet delivered
  bool looked_ = false;    // the found one was looked at
  struct stat st_ {};      // what the look found
};

}  // namespace

std::uint32_t AttributesOf(std::string_view name, unsigned mode) {
  std::uint32_t attributes = S_ISDIR(mode) ? kAttrDirectory : kAttrArchive;
  attributes |= HiddenAttribute(name);
  if ((mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  return attributes;
}

std::unique_ptr<DirSearch> ListMatching(const std::string& hostDir, std::string_view pattern,
                                        Status* status) {
  UniqueFd directory(RetryOnInterrupt([&] {
    return ::open(hostDir.empty() ? "." : hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }));
  if (!directory.valid()) {
    SetStatus(status, ErrnoStatus());
    return nullptr;
  }
  const int fd = directory.get();
  if (OnPseudoFileSystem(fd)) return SearchOver({}, status);
  std::vector<DirEntry> entries;
  Status refusal;
  const Status read = ReadDirectory(fd, [&](const char* name, unsigned char) {
    if (!MatchesWildcard(pattern, name)) return true;
    struct stat st {};
    const Examined examined = Examine(fd, name, &st, &refusal);
    if (examined == Examined::kFound && Deliverable(st.st_mode)) entries.push_back(MakeEntry(name, st));
    return examined != Examined::kRefused;
  });
  return Delivered(std::move(entries), refusal, read, status);
}

std::unique_ptr<EntrySearch> ListTreeDirectory(const std::shared_ptr<TreeDirectory>& directory,
                                               std::string_view directoryName,
                                               std::string_view pattern, TreeListing listing,
                                               Status* status) {
  if (directory->onPseudoFileSystem) {
    SetStatus(status, Status::Ok());
    return nullptr;
  }
  const int fd = directory->fd.get();
  if (directory->listed && ::lseek(fd, 0, SEEK_SET) != 0) {
    SetStatus(status, ErrnoStatus());
    return nullptr;
  }
  directory->listed = true;
  const bool files = listing == TreeListing::kFiles;
  std::vector<DirEntry> entries;  // the directories
  ListedFiles candidates;  // the names of the files, in the room of the last listing of files
  if (files) {
    candidates = std::move(SpareListingRooms().candidates);
    candidates.Clear();
  }
  Status refusal;
  const Status read = ReadDirectory(fd, [&](const char* name, unsigned char type) {
    if (!MatchesWildcard(pattern, name)) return true;
    if (files) {
      // Links, FIFOs, sockets and devices are never delivered; an entry of
      // unknown type is looked at, which tells.
      if (type == DT_REG || type == DT_UNKNOWN) candidates.Add(name, type);
      return true;
    }
    if (type == DT_DIR) {
      entries.push_back(ListedDirectory(name));
    } else if (type == DT_UNKNOWN) {
      struct stat st {};
      const Examined examined = Examine(fd, name, &st, &refusal);
      if (examined == Examined::kFound && S_ISDIR(st.st_mode)) entries.push_back(MakeEntry(name, st));
      return examined != Examined::kRefused;
    }
    return true;
  });
  if (!files) {
    if (Status s = Settle(entries, refusal, read); !s.ok()) {
      SetStatus(status, s);
      return nullptr;
    }
    return EntriesOver(std::move(entries), listing, directoryName, directory, '/', status);
  }
  if (!read.ok() && candidates.empty()) {
    SetStatus(status, read);
    return nullptr;
  }
  candidates.Sort();
  auto search = std::make_unique<FilesSearch>(directory, directoryName, std::move(candidates));
  if (Status refusal; !search->Start(&refusal)) {
    SetStatus(status, refusal);
    return nullptr;
  }
  SetStatus(status, Status::Ok());
  return search;
}

std::unique_ptr<DirSearch> FindNamed(const std::string& hostPath, std::string_view entryName,
                                     Status* status) {
  UniqueFd fd;
  struct stat st {};
  if (Status s = OpenAndStat(AT_FDCWD, hostPath.c_str(), O_PATH, &fd, &st); !s.ok()) {
    SetStatus(status, s);
    return nullptr;
  }
  if (!Deliverable(st.st_mode) || OnPseudoFileSystem(fd.get())) return SearchOver({}, status);
  std::vector<DirEntry> entries;
  entries.push_back(MakeEntry(entryName, st));
  return SearchOver(std::move(entries), status);
}

}  // namespace zorv::platform
