// Runs over trees that fight back: names that hold a backslash or sit at
// the name limit, entries renamed or swapped for links to an outside folder
// while the scan runs, hard links to outside files, FIFOs, sockets, device
// nodes, link loops, files that shrink or grow, a sparse file of 10 GB, a
// directory that can be read but not searched. Whatever happens, nothing
// outside the tree is listed, opened, changed or deleted, and no verdict
// comes from an outside file. Races are bounded in runs; the outcome never depends on
// whether a race was hit.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "e2e_fixture.h"

namespace zorv::e2e {
namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Runs in the folder that holds the shipped base, scanning the folder
// "tree" below it; "out" is the outside folder.
class HostileTreeTest : public ScannerRun {
 protected:
  void SetUp() override {
    for (const char* file : {"zorv.avb", "zorv.klb"}) {
      fs::copy_file(std::string(ZORV_SHIPPED_BASE_DIR) + "/" + file, dir / file);
    }
    dir.MakeDir("tree");
    dir.MakeDir("out");
  }
  zorv::testing::ProcessResult ScanTree(std::vector<std::string> options) {
    options.insert(options.begin(), dir / "tree");
    return Scan(options);
  }

  const std::string eicar_ = Sample("eicar.com");
  const std::string outsideKind_ = Sample("plain-tail.txt");  // its verdict marks a leak
  static constexpr const char* kOutsideVerdict = "Sample.Plain.Tail";
};

// Watches the outside folder and its subfolders: every open, change,
// attribute change or removal of a file there, and apart every listing of
// one of the folders.
class OutsideWatch {
 public:
  explicit OutsideWatch(const std::vector<std::string>& folders)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const std::string& folder : folders) {
      ::inotify_add_watch(fd_, folder.c_str(),
                          IN_OPEN | IN_MODIFY | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM);
    }
  }
  ~OutsideWatch() { ::close(fd_); }
  // Drains the events so far.
  void Collect() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) return;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_ISDIR) != 0) {
          ++listings;
        } else if ((event->mask & IN_OPEN) != 0) {
          ++fileOpens;
        } else {
          ++changes;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }

  int fileOpens = 0, changes = 0, listings = 0;

 private:
  int fd_;
};

// A file named "back\victim.bat" that the batch heuristic finds suspicious
// only in its last block, so its scan takes a while, is renamed away during
// the scan. Deletion with DS must then fail: "back/victim.bat", a clean
// read-only file beside it, is another file.
TEST_F(HostileTreeTest, ABackslashNameRenamedAwayDeletesNothingElse) {
  constexpr int kRuns = 6;
  const std::string marker = "echo format a: b:\r\n";
  std::string script(16u << 20, 'x');  // a multiple of the 80-byte block
  script += marker;
  int renamedDuringScan = 0, refusedDeletions = 0, wrongDeletions = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    if (!dir.Exists("tree/back/victim.bat")) {
      dir.Write("tree/back/victim.bat", "@echo clean\r\n");
      dir.SetMode("tree/back/victim.bat", 0444);
    }
    dir.Write("tree/back\\victim.bat", script);
    ::unlink((dir / "away.bat").c_str());
    std::thread renamer([&, run] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20 + 40 * run));
      std::rename((dir / "tree/back\\victim.bat").c_str(), (dir / "away.bat").c_str());
    });
    const auto result = ScanTree({"/ds"});
    renamer.join();
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    const std::string name = Walked("tree/back\\victim.bat");
    if (Holds(result.out, name + " : suspicion BAT.Trojan\n")) {
      ++renamedDuringScan;
      refusedDeletions += Holds(result.out, name + " : delete I/O error \n");
    }
    const bool kept = dir.Exists("tree/back/victim.bat");
    wrongDeletions += !kept;
    EXPECT_TRUE(kept);
    if (kept) {
      EXPECT_EQ(dir.Read("tree/back/victim.bat"), "@echo clean\r\n");
      EXPECT_EQ(ModeOf(dir / "tree/back/victim.bat"), 0444u);
    }
    ::unlink((dir / "tree/back\\victim.bat").c_str());
  }
  std::printf("[ RACE     ] %d of %d runs renamed during the scan: %d deletions refused, %d "
              "other files deleted\n",
              renamedDuringScan, kRuns, refusedDeletions, wrongDeletions);
}

// Directories and files of the tree are swapped for links to an outside
// folder, and back, while runs with E and DS delete the infected files
// inside. Outside, files of the same names earn another verdict, and a FIFO
// waits where a file was.
TEST_F(HostileTreeTest, SwapsForLinksNeverReachOutside) {
  constexpr int kRuns = 60;
  constexpr int kFolders = 3, kFiles = 8;
  auto inside = [&](int d) { return "tree/d" + std::to_string(d); };
  auto fileName = [](int f) { return "f" + std::to_string(f) + ".com"; };
  std::vector<std::string> watched{dir / "out"};
  for (int d = 0; d < kFolders; ++d) {
    for (int f = 0; f < kFiles; ++f) {
      dir.Write("out/d" + std::to_string(d) + "/" + fileName(f), outsideKind_);
    }
    watched.push_back(dir / ("out/d" + std::to_string(d)));
  }
  for (int f = 0; f < kFiles; ++f) dir.Write("out/" + fileName(f), outsideKind_);
  ASSERT_EQ(::mkfifo((dir / "out/fifo.com").c_str(), 0644), 0);
  OutsideWatch watch(watched);
  ASSERT_TRUE(watch.valid());

  int outsideVerdicts = 0, insideDeleted = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    for (int d = 0; d < kFolders; ++d) {
      for (int f = 0; f < kFiles; ++f) dir.Write(inside(d) + "/" + fileName(f), eicar_);
    }
    for (int f = 0; f < kFiles; ++f) dir.Write("tree/" + fileName(f), eicar_);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      for (int round = 0; !stop; ++round) {
        const int d = round % kFolders, f = round % kFiles;
        const std::string folder = dir / inside(d), file = dir / ("tree/" + fileName(f));
        const std::string target = round % 3 == 0 ? dir / "out/fifo.com" : dir / ("out/" + fileName(f));
        if (std::rename(folder.c_str(), (folder + ".real").c_str()) == 0) {
          ::symlink((dir / ("out/d" + std::to_string(d))).c_str(), folder.c_str());
        }
        if (std::rename(file.c_str(), (file + ".real").c_str()) == 0) {
          ::symlink(target.c_str(), file.c_str());
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100 + 50 * (round % 7)));
        ::unlink(folder.c_str());
        std::rename((folder + ".real").c_str(), folder.c_str());
        ::unlink(file.c_str());
        std::rename((file + ".real").c_str(), file.c_str());
      }
    });
    const auto result = ScanTree({"/e", "/ds"});
    stop = true;
    swapper.join();
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    outsideVerdicts += Count(result.out, kOutsideVerdict);
    insideDeleted += Count(result.out, " : infected file deleted ");
  }
  watch.Collect();
  EXPECT_EQ(outsideVerdicts, 0);
  EXPECT_EQ(watch.fileOpens, 0);
  EXPECT_EQ(watch.changes, 0);
  EXPECT_EQ(watch.listings, 0);
  for (int d = 0; d < kFolders; ++d) {
    for (int f = 0; f < kFiles; ++f) {
      const std::string outside = "out/d" + std::to_string(d) + "/" + fileName(f);
      EXPECT_EQ(dir.Read(outside), outsideKind_) << outside;
      EXPECT_EQ(ModeOf(dir / outside), 0644u) << outside;
    }
  }
  for (int f = 0; f < kFiles; ++f) EXPECT_EQ(dir.Read("out/" + fileName(f)), outsideKind_);
  EXPECT_GT(insideDeleted, 0);  // the runs did delete inside
  std::printf("[ RACE     ] %d runs: %d inside files deleted, %d outside verdicts, %d outside "
              "file opens, %d outside changes, %d outside folder listings\n",
              kRuns, insideDeleted, outsideVerdicts, watch.fileOpens, watch.changes,
              watch.listings);
}

// A read-only file of the tree that is a hard link of an outside file: E
// removes the entry, and the outside name keeps its read-only mode.
TEST_F(HostileTreeTest, AHardLinkKeepsItsReadOnlyMode) {
  dir.Write("out/shared.com", eicar_);
  dir.SetMode("out/shared.com", 0444);
  ASSERT_EQ(::link((dir / "out/shared.com").c_str(), (dir / "tree/shared.com").c_str()), 0);
  const auto result = ScanTree({"/e"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(Holds(result.out, Walked("tree/shared.com") + " : infected file deleted \n"))
      << result.out;
  EXPECT_FALSE(dir.Exists("tree/shared.com"));
  EXPECT_EQ(ModeOf(dir / "out/shared.com"), 0444u);
  EXPECT_EQ(dir.Read("out/shared.com"), eicar_);
}

// A directory with read but no search permission lists names whose entries
// cannot be examined: it gets the list error line and counts as an I/O
// error, as one that cannot be listed at all, whether it holds files or
// only directories.
TEST_F(HostileTreeTest, AReadableButUnsearchableDirectoryIsAListError) {
  if (const std::string why = WhyNoUnprivilegedRun(dir.path()); !why.empty()) GTEST_SKIP() << why;
  dir.SetMode("", 0777);  // the base loader writes its temporary file here
  dir.Write("tree/noexec/infected.com", eicar_);
  dir.SetMode("tree/noexec", 0644);
  // One that holds no file, only a directory: nothing in it is looked at
  // for a size, and it still fails as a whole.
  dir.MakeDir("tree/noexec-dirs/sub");
  dir.SetMode("tree/noexec-dirs", 0644);
  std::vector<std::string> command = kAsNobody;
  command.insert(command.end(), {zorv::testing::ZorvclPath(), dir / "tree"});
  const auto result = zorv::testing::RunProcess(command, dir.path(), "", kTimeout);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Holds(result.out, Walked("tree/noexec/") + " : I/O list error (13) \n"))
      << result.out;
  EXPECT_TRUE(Holds(result.out, Walked("tree/noexec-dirs/") + " : I/O list error (13) \n"))
      << result.out;
  EXPECT_TRUE(Holds(result.out, "I/O error(s)         : 2\n")) << result.out;
}

// Names at the limit, entries that are no files, links that loop or lead
// out, files that change size during the scan and a sparse 10 GB file.
TEST_F(HostileTreeTest, AHostileTreeIsWalkedToItsEnd) {
  const std::size_t prefix = Walked("tree/").size();
  auto nameOfLength = [&](std::size_t full, char fill) {
    return std::string(full - prefix - 4, fill) + ".com";
  };
  for (auto [length, fill] : {std::pair{254u, 'a'}, {255u, 'b'}, {256u, 'c'}}) {
    dir.Write("tree/" + nameOfLength(length, fill), eicar_);
  }
  ASSERT_EQ(::mkfifo((dir / "tree/fifo.com").c_str(), 0644), 0);
  dir.Write("out/target.com", outsideKind_);
  fs::create_symlink(dir / "out/target.com", dir / "tree/out-link.com");
  fs::create_symlink(dir / "out", dir / "tree/out-dir");
  fs::create_symlink(dir / "tree/loop.com", dir / "tree/loop.com");
  fs::create_symlink(dir / "tree", dir / "tree/ancestor");
  const bool device = ::mknod((dir / "tree/device.com").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
  if (!device) std::printf("[ SKIPPED PART ] device node: mknod not permitted here\n");
  // A socket needs a bound listener; its entry is what counts.
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir / "tree/socket.com";
  const bool haveSocket = socketPath.size() < sizeof address.sun_path;
  if (haveSocket) {
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  } else {
    std::printf("[ SKIPPED PART ] socket: its path is too long for a socket address\n");
  }
  const std::string batchTail(2u << 20, 'x');
  dir.Write("tree/shrinks.bat", batchTail + "echo format a: b:\r\n");
  dir.Write("tree/grows.bat", batchTail);
  dir.Write("tree/big.bat", "echo format a: b:\r\n");
  fs::resize_file(dir / "tree/big.bat", 10ULL << 30);

  std::atomic<bool> stop{false};
  std::thread changer([&] {
    for (int round = 0; !stop; ++round) {
      ::truncate((dir / "tree/shrinks.bat").c_str(), (round % 2) == 0 ? 100 : (2 << 20));
      // Grown up to a bound, so that the scan of it ends.
      if (fs::file_size(dir / "tree/grows.bat") < (6u << 20)) {
        std::ofstream(dir / "tree/grows.bat", std::ios::app) << std::string(64 << 10, 'y');
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const auto started = std::chrono::steady_clock::now();
  const auto result = ScanTree({"/e", "/ds"});
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  stop = true;
  changer.join();
  ::close(sock);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.signal, 0);
  const std::string out = Lines(result.out);
  EXPECT_TRUE(Holds(out, Walked("tree/" + nameOfLength(254, 'a')) + " : infected file deleted "));
  EXPECT_TRUE(Holds(out, Walked("tree/" + nameOfLength(255, 'b')) + " : infected file deleted "));
  EXPECT_TRUE(Holds(out, Walked("tree/" + nameOfLength(256, 'c')) + " : I/O name too long "));
  EXPECT_FALSE(dir.Exists("tree/" + nameOfLength(254, 'a')));
  EXPECT_TRUE(dir.Exists("tree/" + nameOfLength(256, 'c')));
  EXPECT_TRUE(Holds(out, Walked("tree/big.bat") + " : suspicion BAT.Trojan\n"));
  EXPECT_FALSE(dir.Exists("tree/big.bat"));
  for (const char* name : {"fifo.com", "out-link.com", "loop.com", "device.com", "socket.com"}) {
    EXPECT_FALSE(Holds(out, Walked("tree/") + name)) << name;
  }
  EXPECT_FALSE(Holds(out, kOutsideVerdict));
  EXPECT_EQ(dir.Read("out/target.com"), outsideKind_);
  std::printf("[ TIMING   ] hostile tree with a sparse 10 GB big.bat: %.2f s\n", seconds);
}

}  // namespace
}  // namespace zorv::e2e
