#include "platform/posix/posix_tree_entry.h"

#include <algorithm>
#include <array>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/posix/posix_file.h"
#include "platform/posix/posix_fs_types.h"

namespace zorv::platform {

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Below the trusted prefix only "/" separates: the walk joins with it.
constexpr char kWalkSeparator = '/';

// The trusted prefix cut back to a component boundary of `name`.
std::size_t TrustedBoundary(std::string_view name, std::size_t trustedPrefix) {
  std::size_t k = std::min(trustedPrefix, name.size());
  if (k == name.size() || PosixNames::IsSeparator(name[k])) return k;
  while (k > 0 && !PosixNames::IsSeparator(name[k - 1]) && name[k - 1] != ':') --k;
  return k;
}

// Where the components below the trusted part begin: past the separators
// that end the trusted part (the user's, so "\\" counts) and the walk's "/"
// after them; npos when the user named the entry itself.
std::size_t FirstWalkedComponent(std::string_view name, std::size_t boundary,
                                 std::size_t trustedPrefix) {
  std::size_t pos = boundary;
  while (pos < name.size() &&
         (pos < trustedPrefix ? PosixNames::IsSeparator(name[pos]) : name[pos] == kWalkSeparator)) {
    ++pos;
  }
  return pos < name.size() ? pos : std::string_view::npos;
}

// Where the entry's own name begins when the walk's part of `name` ends in
// it, or npos: the entry follows the walk's last "/", or the trusted prefix
// when that ends with a separator.
std::size_t WalkedLeafStart(std::string_view name, std::size_t trustedPrefix) {
  if (trustedPrefix == 0 || trustedPrefix >= name.size()) return std::string_view::npos;
  const std::size_t slash = name.find_last_of(kWalkSeparator);
  std::size_t start = std::string_view::npos;
  if (slash != std::string_view::npos && slash >= trustedPrefix) {
    start = slash + 1;
  } else if (PosixNames::IsSeparator(name[trustedPrefix - 1])) {
    start = trustedPrefix;
  }
  if (start == std::string_view::npos) return start;
  const std::string_view leaf = name.substr(start);
  return leaf.empty() || leaf == "." || leaf == ".." ? std::string_view::npos : start;
}

Status OpenDirectory(const std::string& hostDir, UniqueFd* fd) {
  fd->Reset(RetryOnInterrupt(
      [&] { return ::open(hostDir.empty() ? "." : hostDir.c_str(), kDirectoryFlags); }));
  return fd->valid() ? Status::Ok() : ErrnoStatus();
}

// Where the trusted part of a walked name ends and the walk's part begins.
struct WalkedSplit {
  std::string base;          // the host folder the name starts from
  std::size_t rest = 0;      // where its first component begins
  std::size_t boundary = 0;  // the end of the trusted components
  std::size_t firstWalked = std::string_view::npos;  // npos: the user named it whole
};

Status SplitWalked(PosixNames& names, std::string_view name, std::size_t trustedPrefix,
                   WalkedSplit* split) {
  if (Status s = names.SplitBase(name, &split->base, &split->rest); !s.ok()) return s;
  split->boundary = std::max(TrustedBoundary(name, trustedPrefix), split->rest);
  split->firstWalked = FirstWalkedComponent(name, split->boundary, trustedPrefix);
  return Status::Ok();
}

// Opens the directory the trusted components name, resolved as the user
// named it.
Status OpenTrustedDirectory(PosixNames& names, std::string_view name, const WalkedSplit& split,
                            UniqueFd* dir) {
  std::string trustedHost = split.base;
  if (split.boundary > split.rest) {
    if (Status s = names.ToHostDirectory(name.substr(0, split.boundary), &trustedHost); !s.ok()) {
      return s;
    }
  }
  return OpenDirectory(trustedHost, dir);
}

// The walk's components of `name` from `pos` on: the runs between "/",
// into `*components` (its room reused).
void WalkedComponents(std::string_view name, std::size_t pos,
                      std::vector<std::string_view>* components) {
  components->clear();
  while (pos < name.size()) {
    const std::size_t end = std::min(name.find(kWalkSeparator, pos), name.size());
    components->push_back(name.substr(pos, end - pos));
    pos = std::min(name.find_first_not_of(kWalkSeparator, end), name.size());
  }
}

// Opens the directory `component` of `dir`, never through a link.
Status OpenBelow(int dir, std::string_view component, UniqueFd* below) {
  const std::string name(component);
  below->Reset(RetryOnInterrupt(
      [&] { return ::openat(dir, name.c_str(), kDirectoryFlags | O_NOFOLLOW); }));
  return below->valid() ? Status::Ok() : ErrnoStatus();
}

}  // namespace

Status RefuseNonRegular(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return Status::Ok();
  if (S_ISDIR(st.st_mode)) return Status::Error(EISDIR);
  if (S_ISLNK(st.st_mode)) return Status::Error(ELOOP);
  return Status::Error(EINVAL);
}

Status HoldRegularFile(int directory, const char* leaf, bool follow, HeldFile* held) {
  if (Status s = OpenAndStat(directory, leaf, O_PATH | (follow ? 0 : O_NOFOLLOW), &held->fd,
                             &held->st);
      !s.ok()) {
    return s;
  }
  const Status refusal = RefuseNonRegular(held->st);
  if (!refusal.ok()) held->fd.Reset();
  return refusal;
}

Status OpenTreeEntry(PosixNames& names, std::string_view name, std::size_t trustedPrefix,
                     TreeEntry* entry) {
  WalkedSplit split;
  if (Status s = SplitWalked(names, name, trustedPrefix, &split); !s.ok()) return s;

  if (split.firstWalked == std::string_view::npos) {
    // The user named the entry itself: resolve it the ordinary way.
    std::string host;
    if (Status s = names.ToHostPath(name, &host); !s.ok()) return s;
    const std::size_t slash = host.find_last_of('/');
    const std::string hostDir =
        slash == std::string::npos ? "" : host.substr(0, slash == 0 ? 1 : slash);
    entry->leaf = slash == std::string::npos ? host : host.substr(slash + 1);
    entry->userNamed = true;
    return OpenDirectory(hostDir, &entry->directory);
  }

  UniqueFd dir;
  if (Status s = OpenTrustedDirectory(names, name, split, &dir); !s.ok()) return s;
  std::vector<std::string_view> components;
  WalkedComponents(name, split.firstWalked, &components);
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    if (components[i] == ".") continue;
    if (components[i] == "..") return Status::Error(EINVAL);
    UniqueFd below;
    if (Status s = OpenBelow(dir.get(), components[i], &below); !s.ok()) return s;
    dir = std::move(below);
  }
  entry->directory = std::move(dir);
  entry->leaf = std::string(components.back());
  entry->userNamed = false;
  return Status::Ok();
}

Status TreeDirectories::Descend(const std::string& component) {
  auto below = std::make_shared<TreeDirectory>();
  if (Status s = OpenBelow(levels_.back()->fd.get(), component, &below->fd); !s.ok()) return s;
  below->onPseudoFileSystem = OnPseudoFileSystem(below->fd.get());
  levels_.push_back(std::move(below));
  components_.push_back(component);
  return Status::Ok();
}

Status TreeDirectories::ReachDirectory(PosixNames& names, std::string_view name,
                                       std::size_t trustedPrefix,
                                       std::shared_ptr<TreeDirectory>* directory) {
  // Rooms kept from one call to the next: the walk reaches a directory for
  // each of its listings.
  thread_local WalkedSplit split;
  thread_local std::vector<std::string_view> components;
  if (Status s = SplitWalked(names, name, trustedPrefix, &split); !s.ok()) return s;
  const std::string_view rootKey = name.substr(0, split.boundary);
  if (levels_.empty() || rootKey != rootKey_) {
    levels_.clear();
    components_.clear();
    rootKey_.clear();
    auto root = std::make_shared<TreeDirectory>();
    if (Status s = OpenTrustedDirectory(names, name, split, &root->fd); !s.ok()) return s;
    root->onPseudoFileSystem = OnPseudoFileSystem(root->fd.get());
    levels_.push_back(std::move(root));
    rootKey_ = rootKey;
  }
  std::size_t depth = 0;  // the components of `name` matched so far
  components.clear();
  if (split.firstWalked != std::string_view::npos) {
    WalkedComponents(name, split.firstWalked, &components);
  }
  for (std::string_view component : components) {
    if (component == ".") continue;
    if (component == "..") return Status::Error(EINVAL);
    if (depth < components_.size() && components_[depth] == component) {
      ++depth;
      continue;
    }
    components_.resize(depth);
    levels_.resize(depth + 1);
    if (Status s = Descend(std::string(component)); !s.ok()) return s;
    ++depth;
  }
  components_.resize(depth);
  levels_.resize(depth + 1);
  *directory = levels_.back();
  return Status::Ok();
}

Status TreeDirectories::Reach(PosixNames& names, std::string_view name, std::size_t trustedPrefix,
                              std::shared_ptr<TreeDirectory>* directory, std::string* leaf,
                              bool* userNamed) {
  if (const std::size_t leafStart = WalkedLeafStart(name, trustedPrefix);
      leafStart != std::string_view::npos) {
    if (Status s = ReachDirectory(names, name.substr(0, leafStart), trustedPrefix, directory);
        !s.ok()) {
      return s;
    }
    leaf->assign(name.substr(leafStart));
    *userNamed = false;
    return Status::Ok();
  }
  TreeEntry named;
  if (Status s = OpenTreeEntry(names, name, trustedPrefix, &named); !s.ok()) return s;
  auto holder = std::make_shared<TreeDirectory>();
  holder->fd = std::move(named.directory);
  *directory = std::move(holder);
  *leaf = std::move(named.leaf);
  *userNamed = named.userNamed;
  return Status::Ok();
}

namespace {

// The name's hash, compared before the names themselves: the names of one
// directory share their whole directory part.
std::size_t NameHash(std::string_view name) { return std::hash<std::string_view>{}(name); }

}  // namespace

int DeliveredFiles::Find(std::string_view name, std::size_t hash, std::size_t trustedPrefix) const {
  for (int place = buckets_[hash % kBuckets]; place >= 0; place = files_[place].nextInBucket) {
    const DeliveredFile& file = files_[place];
    if (file.hash == hash && file.trustedPrefix == trustedPrefix && file.name == name) return place;
  }
  return -1;
}

void DeliveredFiles::Link(int place) {
  DeliveredFile& file = files_[place];
  int& head = buckets_[file.hash % kBuckets];
  file.nextInBucket = head;
  head = place;
}

void DeliveredFiles::Unlink(int place) {
  int* link = &buckets_[files_[place].hash % kBuckets];
  while (*link != place) link = &files_[*link].nextInBucket;
  *link = files_[place].nextInBucket;
  files_[place].nextInBucket = -1;
}

void DeliveredFiles::Free(int place, HeldFile* releasedFile,
                          std::shared_ptr<TreeDirectory>* releasedDirectory) {
  DeliveredFile& file = files_[place];
  Unlink(place);
  *releasedFile = std::move(file.held);
  *releasedDirectory = std::move(file.directory);
  file.held = HeldFile{};
  file.delivered = false;
}

bool DeliveredFiles::DoneWith(int place) const {
  const DeliveredFile& file = files_[place];
  return file.opened && !file.sizeWanted;
}

void DeliveredFiles::Deliver(std::string_view directoryName, std::string_view leaf,
                             std::size_t trustedPrefix,
                             const std::shared_ptr<TreeDirectory>& directory, HeldFile held,
                             bool looked) {
  // What a delivery lets go (the oldest file in its place, an earlier
  // delivery of the same name) is closed once the lock is released.
  struct Released {
    HeldFile held;
    std::shared_ptr<TreeDirectory> directory;
  };
  std::array<Released, 2> released;
  const std::lock_guard<std::mutex> locked(lock_);
  const int place = static_cast<int>(next_);
  next_ = (next_ + 1) % files_.size();
  DeliveredFile& file = files_[place];
  if (file.delivered) Free(place, &released[0].held, &released[0].directory);
  // The strings keep their room from one delivery to the next.
  file.name.assign(directoryName).append(leaf);
  file.hash = NameHash(file.name);
  file.trustedPrefix = trustedPrefix;
  // Each delivery drops the one before it of its name: there is one at most.
  if (const int earlier = Find(file.name, file.hash, trustedPrefix); earlier >= 0) {
    Free(earlier, &released[1].held, &released[1].directory);
  }
  file.directory = directory;
  file.leaf.assign(leaf);
  file.held = std::move(held);
  file.looked = looked;
  file.look = Status::Ok();
  file.opened = false;
  file.sizeWanted = !looked;
  file.delivery = ++deliveries_;
  file.delivered = true;
  Link(place);
}

bool DeliveredFiles::TakeForOpen(std::string_view name, std::size_t trustedPrefix,
                                 DeliveredOpen* open) {
  const std::size_t hash = NameHash(name);
  HeldFile releasedFile;
  std::shared_ptr<TreeDirectory> releasedDirectory;
  const std::lock_guard<std::mutex> locked(lock_);
  const int place = Find(name, hash, trustedPrefix);
  if (place < 0 || files_[place].opened) return false;
  DeliveredFile& file = files_[place];
  file.opened = true;
  open->held = std::move(file.held);  // its descriptor, if the file is held
  open->look = file.looked ? file.look : Status::Ok();
  open->directory = file.directory;
  open->leaf.assign(file.leaf);
  open->recordLook = file.looked ? DeliveryTicket{} : DeliveryTicket{place, file.delivery};
  if (DoneWith(place)) Free(place, &releasedFile, &releasedDirectory);
  return true;
}

void DeliveredFiles::RecordLook(DeliveryTicket ticket, Status look, const struct stat& st,
                                UniqueFd heldFd, bool sized) {
  HeldFile releasedFile;
  std::shared_ptr<TreeDirectory> releasedDirectory;
  const std::lock_guard<std::mutex> locked(lock_);
  DeliveredFile& file = files_[ticket.place];
  if (!file.delivered || file.delivery != ticket.delivery) return;
  if (!file.looked) {
    file.looked = true;
    file.look = look;
    file.held.st = st;
    // Held for the open still to come; an open that came meanwhile looked
    // for itself.
    if (!file.opened) file.held.fd = std::move(heldFd);
  }
  if (sized) file.sizeWanted = false;
  if (DoneWith(ticket.place)) Free(ticket.place, &releasedFile, &releasedDirectory);
}

DeliveredFiles::SizeAnswer DeliveredFiles::AskSize(std::string_view name, std::size_t trustedPrefix,
                                                   Status* look, std::uint64_t* size,
                                                   std::shared_ptr<TreeDirectory>* directory,
                                                   std::string* leaf, DeliveryTicket* ticket) {
  const std::size_t hash = NameHash(name);
  HeldFile releasedFile;
  std::shared_ptr<TreeDirectory> releasedDirectory;
  const std::lock_guard<std::mutex> locked(lock_);
  const int place = Find(name, hash, trustedPrefix);
  if (place < 0) return SizeAnswer::kNotHeld;
  DeliveredFile& file = files_[place];
  if (!file.looked) {
    *directory = file.directory;
    leaf->assign(file.leaf);
    *ticket = {place, file.delivery};
    return SizeAnswer::kToLook;
  }
  *look = file.look;
  *size = static_cast<std::uint64_t>(file.held.st.st_size);
  file.sizeWanted = false;
  if (DoneWith(place)) Free(place, &releasedFile, &releasedDirectory);
  return SizeAnswer::kLooked;
}

}  // namespace zorv::platform
