// Whole runs with /E over the host's real files, with every file scanned
// when the walk handles it and with four workers scanning ahead, while the
// tree is changed at fixed points: between a file's scan and its deletion,
// and between a listing and the first look at a file it delivered. The
// deletion removes the object that was scanned or nothing, and nothing but
// a regular file is ever opened for reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "app/engine_scanner.h"
#include "app/run_scanner.h"
#include "file_images.h"
#include "platform/testing/test_exit.h"
#include "platform/testing/test_platform.h"
#include "record_builder.h"
#include "test_support.h"

namespace zorv::app::testing {
namespace {

using engine::testing::Patterned;

const std::string kInfected = Patterned(3000, 5);
constexpr int kFiles = 10;

// The backend over real files with a hook at each of the two points.
class HookedPlatform : public platform::TestPlatform {
 public:
  using TestPlatform::TestPlatform;

  // Runs before every open of a walked file, on whichever thread opens.
  std::function<void(std::string_view name)> beforeLook;
  // Runs before the deletion of a scanned file.
  std::function<void(std::string_view name)> beforeDelete;

  platform::Tree& tree() override { return hooked_; }

 private:
  class HookedTree final : public platform::TreeWrapper {
   public:
    explicit HookedTree(HookedPlatform& owner) : TreeWrapper(owner.TestPlatform::tree()), owner_(owner) {}
    std::unique_ptr<platform::File> OpenEntry(platform::WalkedEntry& file,
                                              platform::Status* status) override {
      if (owner_.beforeLook) owner_.beforeLook(file.name());
      return TreeWrapper::OpenEntry(file, status);
    }
    platform::Status RemoveScannedFile(const platform::WalkedEntry& file,
                                       const platform::ScannedObject* scanned) override {
      if (owner_.beforeDelete) owner_.beforeDelete(file.name());
      return TreeWrapper::RemoveScannedFile(file, scanned);
    }

   private:
    HookedPlatform& owner_;
  };
  HookedTree hooked_{*this};
};

// A base whose one record finds kInfected.
base::VirusBase InfectedBase() {
  const engine::Sample start = engine::testing::SampleOf(kInfected);
  std::uint16_t length = 12;
  while (start[100 + length - 1] == 0) ++length;
  std::uint16_t length2 = 8;
  while (start[150 + length2 - 1] == 0) ++length2;
  base::VirusBase base;
  engine::testing::AppendRecord(
      base, engine::testing::RecordMatching(start, engine::FileKind::Plain,
                                            base::SampleSelector::kStart, 100, length, 150,
                                            length2, "Test.Virus"));
  return base;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Every open of the watched files (inotify: an O_PATH look is no open).
class OpenWatch {
 public:
  OpenWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~OpenWatch() { ::close(fd_); }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;
  void Watch(const std::string& path) {
    ASSERT_GE(::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_DONT_FOLLOW), 0) << path;
  }
  // The opens since the watches were set.
  int Opens() const {
    alignas(inotify_event) char buffer[4096];
    int opens = 0;
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        opens += (event->mask & IN_OPEN) != 0;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return opens;
  }

 private:
  int fd_;
};

// How a run goes: on how many workers, and with how many descriptors the
// process may hold (0: as many as it has now).
struct RunShape {
  std::size_t workers;
  rlim_t descriptors;
  const char* name;
};

// Holds the process's soft limit of descriptors at `descriptors` (0: keeps
// it) until it goes.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t descriptors) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    if (descriptors == 0) return;
    rlimit lowered = saved_;
    lowered.rlim_cur = descriptors;
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  }
  ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;

 private:
  rlimit saved_{};
};

class ScannedDeletionTest : public ::testing::TestWithParam<RunShape> {
 protected:
  // Runs "zorvcl C:/T /E" as GetParam() shapes it; returns the console text.
  std::string Run() {
    platform.SetArguments({"C:/ZORVCL.EXE", "C:/T", "/E"});
    const RunShape& shape = GetParam();
    if (shape.descriptors != 0) platform.SetDescriptorLimit(shape.descriptors);
    const DescriptorLimit limit(shape.descriptors);
    EngineScanner scanner(platform, shape.workers);
    const RunCollaborators with{scanner, [](RunContext& run) {
                                  run.virusBase = InfectedBase();
                                  run.recordCount = 1;
                                  run.updateText = "Test";
                                  run.updateTag = "1";
                                }};
    EXPECT_EQ(platform::RunToExit([&] { RunScanner(platform, with); }), 0);
    return platform.text();
  }
  [[nodiscard]] std::string Walked(const std::string& relative) const {
    return dir.path() + "/T/" + relative;
  }
  static std::string Numbered(const std::string& folder, int i) {
    return folder + "/x" + std::to_string(i) + ".com";
  }

  zorv::testing::TempFolder dir;
  HookedPlatform platform{dir.path()};
};

// The scanned folder exchanged with a folder of clean files of the same
// names at the first deletion: the scanned files are deleted from where
// they went, and nothing of the folder exchanged in is touched.
TEST_P(ScannedDeletionTest, AFolderExchangedBeforeTheDeletionKeepsItsFiles) {
  for (int i = 0; i < kFiles; ++i) {
    dir.Write("T/d" + Numbered("", i), kInfected);
    dir.Write("T/v" + Numbered("", i), "clean " + std::to_string(i));
  }
  std::once_flag exchanged;
  platform.beforeDelete = [&](std::string_view) {
    std::call_once(exchanged, [&] {
      ASSERT_EQ(::renameat2(AT_FDCWD, (dir / "T/d").c_str(), AT_FDCWD, (dir / "T/v").c_str(),
                            RENAME_EXCHANGE),
                0);
    });
  };
  const std::string text = Run();
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_EQ(dir.Read(Numbered("T/d", i)), "clean " + std::to_string(i));
    EXPECT_FALSE(dir.Exists(Numbered("T/v", i))) << i;
    EXPECT_NE(text.find(Walked(Numbered("d", i)) + " : infected file deleted \n"), std::string::npos)
        << text;
  }
}

// A clean file renamed over a scanned name before its deletion stays, and
// the deletion says it failed; the others go.
TEST_P(ScannedDeletionTest, ACleanFileRenamedOverAScannedNameSurvives) {
  for (int i = 0; i < kFiles; ++i) dir.Write(Numbered("T/d", i), kInfected);
  dir.Write("clean.com", "clean");
  const std::string victim = Walked(Numbered("d", 3));
  platform.beforeDelete = [&](std::string_view name) {
    if (name == victim) {
      ASSERT_EQ(::rename((dir / "clean.com").c_str(), victim.c_str()), 0);
    }
  };
  const std::string text = Run();
  EXPECT_EQ(dir.Read(Numbered("T/d", 3)), "clean");
  EXPECT_NE(text.find(victim + " : delete I/O error \n"), std::string::npos) << text;
  EXPECT_EQ(Count(text, " : infected file deleted \n"), static_cast<std::size_t>(kFiles - 1));
  for (int i = 0; i < kFiles; ++i) {
    if (i != 3) {
      EXPECT_FALSE(dir.Exists(Numbered("T/d", i))) << i;
    }
  }
}

// An entry exchanged, after its folder was listed and before anyone looked
// at it, for a FIFO, a link to an infected file outside, or (as root) a
// device node: none of them is opened for reading by any path (listing
// ahead, size question, scan, script heuristics), and a writer blocked on
// the FIFO stays blocked.
TEST_P(ScannedDeletionTest, AnEntryExchangedAfterItsListingIsNeverOpened) {
  dir.Write("outside.com", kInfected);
  std::vector<std::string> kinds = {"fifo", "link"};
  if (::geteuid() == 0) kinds.emplace_back("device");
  for (const std::string& kind : kinds) {
    for (int i = 0; i < 5; ++i) dir.Write(Numbered("T/" + kind, i), "plain " + std::to_string(i));
  }
  const std::string fifo = dir / "T/fifo/x2.com";
  OpenWatch watch;
  watch.Watch(dir / "outside.com");
  std::atomic<bool> writerReleased{false};
  std::thread writer;
  std::mutex swapping;
  std::vector<std::string> swapped;
  platform.beforeLook = [&](std::string_view name) {
    const std::lock_guard<std::mutex> locked(swapping);
    for (const std::string& kind : kinds) {
      const std::string at = Walked(Numbered(kind, 2));
      if (name != at || std::find(swapped.begin(), swapped.end(), kind) != swapped.end()) continue;
      swapped.push_back(kind);
      ASSERT_EQ(::rename(at.c_str(), (dir / ("moved-" + kind)).c_str()), 0);
      if (kind == "fifo") {
        ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
        watch.Watch(at);
        writer = std::thread([&] {
          const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
          writerReleased = true;
          if (fd >= 0) ::close(fd);
        });
      } else if (kind == "link") {
        ASSERT_EQ(::symlink((dir / "outside.com").c_str(), at.c_str()), 0);
      } else {
        ASSERT_EQ(::mknod(at.c_str(), S_IFCHR | 0600, ::makedev(1, 3)), 0);
        watch.Watch(at);
      }
    }
  };
  const std::string text = Run();
  EXPECT_EQ(swapped.size(), kinds.size());
  EXPECT_EQ(watch.Opens(), 0);
  EXPECT_FALSE(writerReleased.load());
  EXPECT_EQ(text.find("Test.Virus"), std::string::npos) << text;
  // Lets the writer go.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer.joinable()) writer.join();
  if (reader >= 0) ::close(reader);
}

// A target that is a link is scanned through it, but never deleted through
// it: the file outside stays.
TEST_P(ScannedDeletionTest, ANamedLinkTargetIsScannedButNotDeletedThroughIt) {
  dir.Write("outside.com", kInfected);
  ASSERT_EQ(::symlink((dir / "outside.com").c_str(), (dir / "T").c_str()), 0);
  const std::string text = Run();
  EXPECT_EQ(dir.Read("outside.com"), kInfected);
  EXPECT_NE(text.find(": infected Test.Virus"), std::string::npos) << text;
  EXPECT_NE(text.find(" : delete I/O error \n"), std::string::npos) << text;
}

// Short of descriptors, four workers scan ahead only as far as 64 afford.
INSTANTIATE_TEST_SUITE_P(Workers, ScannedDeletionTest,
                         ::testing::Values(RunShape{1, 0, "OneCore"}, RunShape{4, 0, "FourWorkers"},
                                           RunShape{4, 64, "FourWorkersShortOfDescriptors"}),
                         [](const ::testing::TestParamInfo<RunShape>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace zorv::app::testing
