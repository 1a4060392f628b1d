#include "compare/parallel_floor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace zorv::bench {
namespace {

// Large enough for a few hundred entries per getdents64 call.
constexpr std::size_t kListingBuffer = 32 << 10;

// The folders not yet listed, and how many threads are listing or reading
// one: the walk is over when none is left and no thread can push more.
class FolderStack {
 public:
  explicit FolderStack(std::string root) : folders_{std::move(root)} {}

  // The next folder into `*folder`, waiting while another thread may still
  // push some; false when the walk is over.
  bool Take(std::string* folder) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !folders_.empty() || busy_ == 0; });
    if (folders_.empty()) return false;
    *folder = std::move(folders_.back());
    folders_.pop_back();
    ++busy_;
    return true;
  }

  void Push(std::vector<std::string>& folders) {
    if (folders.empty()) return;
    {
      const std::lock_guard lock(mutex_);
      for (std::string& folder : folders) folders_.push_back(std::move(folder));
    }
    changed_.notify_all();
    folders.clear();
  }

  // The folder taken last by the calling thread is done.
  void Done() {
    bool over = false;
    {
      const std::lock_guard lock(mutex_);
      over = --busy_ == 0 && folders_.empty();
    }
    if (over) changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> folders_;
  std::size_t busy_ = 0;
};

// The type of the entry `name` of `folder` as the listing gives it, or from
// its own status (not following a link) where the file system gives none.
unsigned char EntryType(int folder, const char* name, unsigned char listed) {
  if (listed != DT_UNKNOWN) return listed;
  struct stat st {};
  if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
  if (S_ISDIR(st.st_mode)) return DT_DIR;
  return S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
}

// One thread's share of the walk.
class FloorThread {
 public:
  FloorThread(FolderStack& stack, int descriptors) : stack_(stack), descriptors_(descriptors) {}

  void Run() {
    for (std::string folder; stack_.Take(&folder);) {
      Walk(folder);
      stack_.Done();
    }
  }

  const FloorCount& Count() const { return count_; }

 private:
  // Lists `path`, pushes its subfolders, then reads its files.
  void Walk(const std::string& path) {
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    files_.clear();
    for (ssize_t got; (got = ::getdents64(folder, listing_.data(), listing_.size())) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const dirent64*>(listing_.data() + at);
        at += entry->d_reclen;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const unsigned char type = EntryType(folder, entry->d_name, entry->d_type);
        if (type == DT_DIR && !name.starts_with('.'))
          subfolders_.push_back(path + "/" + entry->d_name);
        if (type == DT_REG) files_.emplace_back(name);
      }
    }
    stack_.Push(subfolders_);
    for (const std::string& file : files_) {
      ++count_.files;
      ReadAsTheScanner(folder, file.c_str(), FloorOpen::kTypeChecked, descriptors_, sample_,
                       &count_);
    }
    ::close(folder);
  }

  FolderStack& stack_;
  const int descriptors_;
  FloorCount count_;
  alignas(dirent64) std::array<char, kListingBuffer> listing_{};
  std::array<char, kFloorSampleSize> sample_{};
  std::vector<std::string> subfolders_;
  std::vector<std::string> files_;
};

}  // namespace

FloorCount RunParallelFloor(const std::string& root, std::size_t threads) {
  FolderStack stack(root);
  const int descriptors = OpenDescriptorFolder();
  std::vector<std::unique_ptr<FloorThread>> workers;
  for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) {
    workers.push_back(std::make_unique<FloorThread>(stack, descriptors));
  }
  {
    std::vector<std::jthread> running;
    for (const auto& worker : workers) running.emplace_back([&worker] { worker->Run(); });
  }
  if (descriptors >= 0) ::close(descriptors);
  FloorCount total;
  for (const auto& worker : workers) {
    total.files += worker->Count().files;
    total.bytes += worker->Count().bytes;
  }
  return total;
}

std::vector<std::string> ParallelFloorArguments(std::size_t threads, const std::string& root) {
  return {std::string(kParallelFloorOption), std::to_string(threads), root};
}

std::optional<std::size_t> ParallelFloorThreads(const std::vector<std::string>& args) {
  if (args.size() != 3 || args[0] != kParallelFloorOption) return std::nullopt;
  char* end = nullptr;
  const unsigned long long threads = std::strtoull(args[1].c_str(), &end, 10);
  if (args[1].empty() || *end != '\0' || threads == 0) return std::nullopt;
  return threads;
}

}  // namespace zorv::bench
