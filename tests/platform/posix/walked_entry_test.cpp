// Entries a walk found, opened for the scan, deleted (by force too) and
// their attributes changed: nothing but the regular file the walk found is
// opened, read or changed, and nothing outside the scanned tree is touched,
// whatever is swapped in meanwhile.
#include <atomic>
#include <cerrno>
#include <optional>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/posix/posix_file_system.h"
#include "platform/read_fully.h"
#include "temp_tree.h"

namespace zorv::platform {
namespace {

using testing::TempTree;

class WalkedEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.MakeDir("target/sub");
    tree.File("target/sub/victim.com", "in the tree");
    tree.MakeDir("outside/sub");
    tree.File("outside/sub/victim.com", "elsewhere", 0444);
  }
  // The walk of C:\TARGET trusts "C:\TARGET\" and found sub/victim.com,
  // joined with "/" as a POSIX walk joins below its target.
  static constexpr std::string_view kTrusted = "C:\\TARGET\\";
  static constexpr std::string_view kVictim = "C:\\TARGET\\sub/victim.com";

  // Replaces target/sub with a link to outside/sub, as an attacker would
  // between the scan and the deletion.
  void SwapSubForLink() {
    ASSERT_EQ(::rename((tree / "target/sub").c_str(), (tree / "target/sub.old").c_str()), 0);
    tree.Link("target/sub", (tree / "outside/sub"));
  }

  // The first bytes of the walked file `below` (below the trusted part), or
  // "error N".
  std::string Read(std::string_view below) {
    const std::string name = std::string(kTrusted) + std::string(below);
    Status status;
    auto file = fs.OpenInTree(name, kTrusted.size(), &status);
    if (file == nullptr) return "error " + std::to_string(status.code);
    std::string bytes(64, '?');
    std::size_t got = 0;
    if (status = ReadFully(*file, bytes.data(), bytes.size(), &got); !status.ok()) return "read error";
    bytes.resize(got);
    return bytes;
  }

  // What the open of the walked file `below` knew of the object it read,
  // as a scan keeps it for the file's deletion; nothing when it failed.
  std::optional<ScannedObject> Scan(std::string_view below) {
    Status status;
    auto file = fs.OpenInTree(std::string(kTrusted) + std::string(below), kTrusted.size(), &status);
    return file ? file->Scanned() : std::nullopt;
  }
  // Deletes what Scan(`below`) read.
  Status RemoveScanned(std::string_view below) {
    const std::optional<ScannedObject> scanned = Scan(below);
    return fs.RemoveScannedFile(scanned ? &*scanned : nullptr);
  }

  TempTree tree;
  PosixFileSystem fs{tree.path()};
};

TEST_F(WalkedEntryTest, DeletesTheEntryTheWalkFound) {
  EXPECT_TRUE(fs.RemoveFile(kVictim, kTrusted.size()).ok());
  EXPECT_FALSE(tree.Exists("target/sub/victim.com"));
  EXPECT_TRUE(tree.Exists("outside/sub/victim.com"));
}

TEST_F(WalkedEntryTest, RefusesThroughADirectorySwappedForALink) {
  SwapSubForLink();
  EXPECT_EQ(fs.RemoveFile(kVictim, kTrusted.size()).code, ENOTDIR);
  EXPECT_EQ(fs.SetAttributesInTree(kVictim, kAttrArchive, kTrusted.size()).code, ENOTDIR);
  EXPECT_EQ(tree.Read("outside/sub/victim.com"), "elsewhere");
  EXPECT_EQ(tree.Mode("outside/sub/victim.com"), 0444u);
}

TEST_F(WalkedEntryTest, RefusesADirectorySwappedForAFile) {
  ASSERT_EQ(::rename((tree / "target/sub").c_str(), (tree / "target/sub.old").c_str()), 0);
  tree.File("target/sub", "now a file");
  EXPECT_EQ(fs.RemoveFile(kVictim, kTrusted.size()).code, ENOTDIR);
}

TEST_F(WalkedEntryTest, FollowsTheLinksOfThePartTheUserNamed) {
  tree.Link("target-link", (tree / "target"));
  EXPECT_TRUE(fs.RemoveFile("C:\\TARGET-LINK/sub/victim.com", 15).ok());
  EXPECT_FALSE(tree.Exists("target/sub/victim.com"));
}

TEST_F(WalkedEntryTest, TrustsOnlyWholeComponentsOfThePrefix) {
  // A prefix that ends inside "sub" does not make "sub" trusted.
  SwapSubForLink();
  EXPECT_EQ(fs.RemoveFile(kVictim, kTrusted.size() + 2).code, ENOTDIR);
  EXPECT_TRUE(tree.Exists("outside/sub/victim.com"));
}

TEST_F(WalkedEntryTest, RemovesOnlyRegularFiles) {
  tree.MakeDir("target/sub/folder.com");
  tree.Fifo("target/sub/pipe.com");
  tree.Link("target/sub/link.com", (tree / "outside/sub/victim.com"));
  EXPECT_EQ(fs.RemoveFile("C:\\TARGET\\sub/folder.com", kTrusted.size()).code, EISDIR);
  EXPECT_EQ(fs.RemoveFile("C:\\TARGET\\sub/pipe.com", kTrusted.size()).code, EINVAL);
  EXPECT_EQ(fs.RemoveFile("C:\\TARGET\\sub/link.com", kTrusted.size()).code, ELOOP);
  EXPECT_EQ(fs.SetAttributesInTree("C:\\TARGET\\sub/link.com", kAttrArchive, kTrusted.size()).code,
            ELOOP);
  EXPECT_TRUE(tree.Exists("target/sub/folder.com"));
  EXPECT_TRUE(tree.Exists("target/sub/pipe.com"));
  EXPECT_TRUE(tree.Exists("target/sub/link.com"));
  EXPECT_EQ(tree.Mode("outside/sub/victim.com"), 0444u);
  EXPECT_EQ(fs.RemoveFile("C:\\TARGET\\sub/gone.com", kTrusted.size()).code, ENOENT);
  EXPECT_EQ(fs.RemoveFile("C:\\TARGET\\../outside/sub/victim.com", kTrusted.size()).code, EINVAL);
}

TEST_F(WalkedEntryTest, DeletesTheEntryWhoseNameHoldsABackslash) {
  tree.File("target/sub/x\\y.com", "found by the walk");
  tree.MakeDir("target/sub/x");
  tree.File("target/sub/x/y.com", "another file");
  EXPECT_TRUE(fs.RemoveFile("C:\\TARGET/sub/x\\y.com", kTrusted.size()).ok());
  EXPECT_FALSE(tree.Exists("target/sub/x\\y.com"));
  EXPECT_TRUE(tree.Exists("target/sub/x/y.com"));
}

TEST_F(WalkedEntryTest, DeletesAReadOnlyFileOnceItsAttributeIsCleared) {
  tree.File("target/sub/locked.com", "x", 0444);
  constexpr std::string_view kLocked = "C:\\TARGET\\sub/locked.com";
  EXPECT_EQ(fs.RemoveFile(kLocked, kTrusted.size()).code, EACCES);
  EXPECT_TRUE(tree.Exists("target/sub/locked.com"));
  ASSERT_TRUE(fs.SetAttributesInTree(kLocked, kAttrArchive, kTrusted.size()).ok());
  EXPECT_TRUE(fs.RemoveFile(kLocked, kTrusted.size()).ok());
  EXPECT_FALSE(tree.Exists("target/sub/locked.com"));
}

TEST_F(WalkedEntryTest, DeletesANameGivenWholeAsTheUserNamedIt) {
  // The base loader's temporary file: a relative name, trusted whole.
  tree.File("target/$zorv$.$$$", "temp");
  char* saved = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir((tree / "target").c_str()), 0);
  EXPECT_TRUE(fs.RemoveFile("$zorv$.$$$", 10).ok());
  ASSERT_EQ(::chdir(saved), 0);
  ::free(saved);
  EXPECT_FALSE(tree.Exists("target/$zorv$.$$$"));
}

TEST_F(WalkedEntryTest, ScanReadsTheEntryTheWalkFound) {
  EXPECT_EQ(Read("sub/victim.com"), "in the tree");
  EXPECT_EQ(Read("SUB/VICTIM.COM"), "error 2");  // below the target, no other case
}

TEST_F(WalkedEntryTest, ScanFollowsTheLinksOfThePartTheUserNamed) {
  tree.Link("target-link", tree / "target");
  tree.Link("target/named.com", tree / "outside/sub/victim.com");
  Status status;
  EXPECT_NE(fs.OpenInTree("C:\\TARGET-LINK/sub/victim.com", 15, &status), nullptr);
  const std::string named = "C:\\TARGET\\named.com";
  EXPECT_NE(fs.OpenInTree(named, named.size(), &status), nullptr) << status.code;
}

TEST_F(WalkedEntryTest, ScanThroughASwappedDirectoryLeadsNowhere) {
  // Once with the directory not yet reached, once after a file of it was.
  for (bool reachedBefore : {false, true}) {
    SCOPED_TRACE(reachedBefore ? "reached before" : "not reached before");
    TempTree fresh;
    fresh.MakeDir("target/sub");
    fresh.File("target/sub/a.com", "in the tree");
    fresh.File("target/sub/victim.com", "in the tree");
    fresh.MakeDir("outside");
    fresh.File("outside/victim.com", "elsewhere");
    PosixFileSystem files{fresh.path()};
    Status status;
    if (reachedBefore) {
      ASSERT_NE(files.OpenInTree("C:\\TARGET\\sub/a.com", 10, &status), nullptr);
    }
    ASSERT_EQ(::rename((fresh / "target/sub").c_str(), (fresh / "target/sub.old").c_str()), 0);
    fresh.Link("target/sub", fresh / "outside");
    auto file = files.OpenInTree("C:\\TARGET\\sub/victim.com", 10, &status);
    if (file != nullptr) {
      // Only the directory the walk reached may still be read.
      std::string bytes(64, '?');
      std::size_t got = 0;
      ASSERT_TRUE(ReadFully(*file, bytes.data(), bytes.size(), &got).ok());
      EXPECT_EQ(bytes.substr(0, got), "in the tree");
    } else {
      EXPECT_EQ(status.code, ENOTDIR);
    }
  }
}

TEST_F(WalkedEntryTest, ScanOpensNothingButARegularFile) {
  struct Swap {
    const char* what;
    std::function<bool(TempTree&)> make;  // false: the host does not allow it
    int error;
  };
  const Swap swaps[] = {
      {"link to a file outside",
       [](TempTree& t) { t.Link("target/sub/x.com", t / "outside/sub/victim.com"); return true; }, ELOOP},
      {"link to a device", [](TempTree& t) { t.Link("target/sub/x.com", "/dev/zero"); return true; }, ELOOP},
      {"FIFO", [](TempTree& t) { t.Fifo("target/sub/x.com"); return true; }, EINVAL},
      {"socket", [](TempTree& t) { t.Socket("target/sub/x.com"); return true; }, EINVAL},
      {"directory", [](TempTree& t) { t.MakeDir("target/sub/x.com"); return true; }, EISDIR},
      {"device node",
       [](TempTree& t) {
         return ::mknod((t / "target/sub/x.com").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
       },
       EINVAL},
  };
  for (const Swap& swap : swaps) {
    SCOPED_TRACE(swap.what);
    ::unlink((tree / "target/sub/x.com").c_str());
    ::rmdir((tree / "target/sub/x.com").c_str());
    if (!swap.make(tree)) {
      std::printf("[ SKIPPED PART ] %s: mknod not permitted here\n", swap.what);
      continue;
    }
    EXPECT_EQ(Read("sub/x.com"), "error " + std::to_string(swap.error));
  }
}

// A walk's listing of files holds each file as it delivers it: the size
// comes from that look, and the scan's open reaches the very file
// delivered, whatever has taken its name since, also once the listing is
// gone. An entry that is no longer a regular file when its turn comes is
// not delivered.
TEST_F(WalkedEntryTest, AListedFileIsHeldFromItsDelivery) {
  tree.File("target/sub/first.com", "first");
  tree.Fifo("target/sub/pipe.com");
  Status status;
  auto files = fs.FindFirstInTree("C:\\TARGET\\sub/*.*", kTrusted.size(), TreeListing::kFiles, &status);
  ASSERT_NE(files, nullptr) << status.code;
  DirEntry entry;
  ASSERT_TRUE(files->Next(&entry));
  EXPECT_EQ(entry.name, "first.com");
  ASSERT_TRUE(files->Next(&entry));
  EXPECT_EQ(entry.name, "victim.com");
  EXPECT_EQ(entry.size, 11u);
  // Both names now lead elsewhere: one to a link outside, one to a FIFO.
  ASSERT_EQ(::rename((tree / "target/sub/victim.com").c_str(), (tree / "target/sub/victim.old").c_str()), 0);
  tree.Link("target/sub/victim.com", tree / "outside/sub/victim.com");
  ASSERT_EQ(::rename((tree / "target/sub/first.com").c_str(), (tree / "target/sub/first.old").c_str()), 0);
  tree.Fifo("target/sub/first.com");
  EXPECT_EQ(Read("sub/victim.com"), "in the tree");
  EXPECT_FALSE(files->Next(&entry));
  files.reset();
  EXPECT_EQ(Read("sub/first.com"), "first");
  // Once opened, a name is reached afresh and refused.
  EXPECT_EQ(Read("sub/victim.com"), "error " + std::to_string(ELOOP));
  EXPECT_EQ(Read("sub/first.com"), "error " + std::to_string(EINVAL));
  ASSERT_EQ(::unlink((tree / "target/sub/first.com").c_str()), 0);
  ASSERT_EQ(::rename((tree / "target/sub/first.old").c_str(), (tree / "target/sub/first.com").c_str()), 0);

  // Swapped for a link between the listing and its turn: left out.
  tree.File("target/sub/victim.com.new", "in the tree");
  files = fs.FindFirstInTree("C:\\TARGET\\sub/*.*", kTrusted.size(), TreeListing::kFiles, &status);
  ASSERT_NE(files, nullptr) << status.code;
  ASSERT_EQ(::unlink((tree / "target/sub/victim.old").c_str()), 0);
  tree.Link("target/sub/victim.old", tree / "outside/sub/victim.com");
  std::string names;
  while (files->Next(&entry)) names += entry.name + " ";
  EXPECT_EQ(names, "first.com victim.com.new ");
}

// The names of the files a walk's listing delivers, all of them.
std::vector<std::string> ListAll(PosixFileSystem& fs, std::string_view pattern, std::size_t trusted) {
  Status status;
  auto files = fs.FindFirstInTree(pattern, trusted, TreeListing::kFiles, &status);
  std::vector<std::string> names;
  for (DirEntry entry; files != nullptr && files->Next(&entry);) names.push_back(entry.name);
  return names;
}

// "f007.com" for 7.
std::string Numbered(std::size_t i) {
  char name[16];
  std::snprintf(name, sizeof name, "f%03zu.com", i);
  return name;
}

// The descriptors this process has open.
std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// A walk lists up to kMaxFilesAhead files ahead of the one it opens next,
// and its workers open them in any order: each is opened through what its
// delivery held, with no second look at its name, which by then leads
// outside the tree.
TEST_F(WalkedEntryTest, FilesListedAheadAreOpenedAsDeliveredInAnyOrder) {
  constexpr std::size_t kListed = kMaxFilesAhead + 1;  // the file handled next and those ahead
  for (std::size_t i = 0; i < kListed; ++i) tree.File("target/many/" + Numbered(i), Numbered(i));
  const std::vector<std::string> names = ListAll(fs, "C:\\TARGET\\many/*.*", kTrusted.size());
  ASSERT_EQ(names.size(), kListed);
  for (const std::string& name : names) {
    const std::string listed = "target/many/" + name;
    ASSERT_EQ(::rename((tree / listed).c_str(), (tree / (listed + ".old")).c_str()), 0);
    tree.Link(listed, tree / "outside/sub/victim.com");
  }
  for (std::size_t i = kListed; i-- > 0;) {
    EXPECT_EQ(Read("many/" + names[i]), names[i]);
  }
  EXPECT_EQ(Read("many/" + names[0]), "error " + std::to_string(ELOOP));  // opened: let go
}

// Files delivered and never opened (the file set passed them over) are let
// go, oldest first, once newer deliveries need their places: the
// descriptors held stay bounded, and a name let go is reached afresh.
TEST_F(WalkedEntryTest, FilesLeftUnopenedHoldBoundedDescriptors) {
  constexpr std::size_t kListed = 4 * DeliveredFiles::kHeldFiles;
  for (std::size_t i = 0; i < kListed; ++i) tree.File("target/many/" + Numbered(i), Numbered(i));
  const std::size_t before = OpenDescriptors();
  const std::vector<std::string> names = ListAll(fs, "C:\\TARGET\\many/*.*", kTrusted.size());
  ASSERT_EQ(names.size(), kListed);
  // The held files and the directory they share (a kept directory of the walk's path).
  EXPECT_LE(OpenDescriptors(), before + DeliveredFiles::kHeldFiles + 2);
  for (const std::string& name : {names.front(), names[kListed - DeliveredFiles::kHeldFiles]}) {
    ASSERT_EQ(::unlink((tree / ("target/many/" + name)).c_str()), 0);
    tree.Fifo("target/many/" + name);
  }
  EXPECT_EQ(Read("many/" + names.front()), "error " + std::to_string(EINVAL));
  EXPECT_EQ(Read("many/" + names[kListed - DeliveredFiles::kHeldFiles]),
            names[kListed - DeliveredFiles::kHeldFiles]);
}

// A walk that lists ahead of the opens on other threads delivers each file
// the listing calls regular without looking at it (the first is looked at,
// which tells that the directory can be searched): no descriptor is held
// and the size is left to the look of the file's open, which the size
// question then answers. Each open holds its file as a listing would, so an
// entry swapped since it was listed is refused, by the size question too;
// a size asked before the open holds the file for that open.
TEST_F(WalkedEntryTest, AListingAheadLeavesTheLookToTheOpenAndTheSizeToItsLook) {
  constexpr std::size_t kListed = kMaxFilesAhead + 1;
  for (std::size_t i = 0; i < kListed; ++i) tree.File("target/many/" + Numbered(i), Numbered(i));
  tree.Fifo("target/many/pipe.com");
  tree.Link("target/many/link.com", tree / "outside/sub/victim.com");
  const std::size_t before = OpenDescriptors();
  Status status;
  auto files = fs.FindFirstInTree("C:\\TARGET\\many/*.*", kTrusted.size(), TreeListing::kFilesAhead,
                                  &status);
  ASSERT_NE(files, nullptr) << status.code;
  std::vector<std::string> names;
  std::size_t sizedLater = 0;
  for (DirEntry entry; files->Next(&entry);) {
    if (entry.sizeLater) {
      ++sizedLater;
    } else {
      EXPECT_EQ(entry.size, Numbered(0).size()) << entry.name;
    }
    names.push_back(entry.name);
  }
  // Only regular files, and no descriptor beyond the directory's.
  ASSERT_EQ(names.size(), kListed);
  EXPECT_EQ(sizedLater, kListed - 1);
  EXPECT_LE(OpenDescriptors(), before + 2);
  files.reset();
  const auto sizeOf = [&](std::size_t i) {
    std::uint64_t size = 0;
    const Status s = fs.SizeOfListedFile(std::string(kTrusted) + "many/" + Numbered(i),
                                         kTrusted.size(), &size);
    return s.ok() ? std::to_string(size) : "error " + std::to_string(s.code);
  };
  const auto swapFor = [&](std::size_t i, const std::function<void(const std::string&)>& put) {
    const std::string listed = "target/many/" + Numbered(i);
    ASSERT_EQ(::rename((tree / listed).c_str(), (tree / (listed + ".old")).c_str()), 0);
    put(listed);
  };
  swapFor(1, [&](const std::string& listed) { tree.Link(listed, tree / "outside/sub/victim.com"); });
  swapFor(2, [&](const std::string& listed) { tree.Fifo(listed); });
  EXPECT_EQ(Read("many/f001.com"), "error " + std::to_string(ELOOP));
  EXPECT_EQ(Read("many/f002.com"), "error " + std::to_string(EINVAL));
  EXPECT_EQ(sizeOf(1), "error " + std::to_string(ELOOP));
  EXPECT_EQ(sizeOf(2), "error " + std::to_string(EINVAL));
  // Opened, then grown: the size is the one the open's look found.
  EXPECT_EQ(Read("many/f003.com"), "f003.com");
  tree.File("target/many/f003.com", "f003.com grown");
  EXPECT_EQ(sizeOf(3), std::to_string(Numbered(3).size()));
  // Sized before any open, then swapped for a FIFO: the open reads the
  // file the size question held.
  EXPECT_EQ(sizeOf(4), std::to_string(Numbered(4).size()));
  swapFor(4, [&](const std::string& listed) { tree.Fifo(listed); });
  EXPECT_EQ(Read("many/f004.com"), "f004.com");
  // Gone before anyone looked.
  ASSERT_EQ(::unlink((tree / "target/many/f005.com").c_str()), 0);
  EXPECT_EQ(sizeOf(5), "error " + std::to_string(ENOENT));
  for (std::size_t i = kListed; i-- > 6;) EXPECT_EQ(Read("many/" + names[i]), names[i]);
  EXPECT_EQ(sizeOf(kListed - 1), std::to_string(Numbered(0).size()));
}

// A listing ahead delivers files unlooked; one swapped for a FIFO, a link
// or a device node before the size question is refused by the size
// question and, even once a regular file is back in its place, by the open
// that comes after it. Nothing swapped in is ever opened (inotify sees no
// open; an O_PATH look is none), and a writer blocked on the FIFO stays
// blocked.
TEST_F(WalkedEntryTest, ASizeQuestionsRefusalRefusesTheOpen) {
  for (int i = 0; i < 5; ++i) tree.File("target/many/" + Numbered(i), Numbered(i));
  Status status;
  auto files = fs.FindFirstInTree("C:\\TARGET\\many/*.*", kTrusted.size(), TreeListing::kFilesAhead,
                                  &status);
  ASSERT_NE(files, nullptr) << status.code;
  for (DirEntry entry; files->Next(&entry);) {
  }
  files.reset();
  // The FIFO and the device node are made outside and linked in, so the
  // watch and the writer hold on to them wherever the entry goes.
  tree.Fifo("outside/fifo");
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(::inotify_add_watch(watch, (tree / "outside/fifo").c_str(), IN_OPEN), 0);
  std::atomic<bool> writerReleased{false};
  std::thread writer([&] {
    const int fd = ::open((tree / "outside/fifo").c_str(), O_WRONLY | O_CLOEXEC);
    writerReleased = true;
    if (fd >= 0) ::close(fd);
  });
  struct Swap {
    std::size_t file;
    std::string linkedFrom;  // empty: a symbolic link to an outside file
    int refusal;
  };
  std::vector<Swap> swaps = {{1, "outside/fifo", EINVAL}, {2, "", ELOOP}};
  if (::geteuid() == 0) {
    ASSERT_EQ(::mknod((tree / "outside/null").c_str(), S_IFCHR | 0600, ::makedev(1, 3)), 0);
    ASSERT_GE(::inotify_add_watch(watch, (tree / "outside/null").c_str(), IN_OPEN), 0);
    swaps.push_back({3, "outside/null", EINVAL});
  }
  for (const Swap& swap : swaps) {
    const std::string at = "target/many/" + Numbered(swap.file);
    ASSERT_EQ(::rename((tree / at).c_str(), (tree / (at + ".old")).c_str()), 0);
    if (swap.linkedFrom.empty()) {
      tree.Link(at, tree / "outside/sub/victim.com");
    } else {
      ASSERT_EQ(::link((tree / swap.linkedFrom).c_str(), (tree / at).c_str()), 0);
    }
    std::uint64_t size = 0;
    EXPECT_EQ(fs.SizeOfListedFile(std::string(kTrusted) + "many/" + Numbered(swap.file),
                                  kTrusted.size(), &size)
                  .code,
              swap.refusal);
    // A regular file in its place again: the open still refuses.
    ASSERT_EQ(::unlink((tree / at).c_str()), 0);
    tree.File(at, "regular again");
    EXPECT_EQ(Read("many/" + Numbered(swap.file)), "error " + std::to_string(swap.refusal));
  }
  alignas(inotify_event) char events[4096];
  EXPECT_LE(::read(watch, events, sizeof events), 0);
  EXPECT_FALSE(writerReleased.load());
  EXPECT_EQ(tree.Read("outside/sub/victim.com"), "elsewhere");
  // Lets the writer go: a reader is there while it opens, whenever it does.
  const int reader = ::open((tree / "outside/fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  if (reader >= 0) ::close(reader);
  ::close(watch);
}

TEST_F(WalkedEntryTest, ABackslashBelowTheTargetBelongsToTheName) {
  tree.File("target/back\\victim.bat", "the walked entry");
  tree.MakeDir("target/back");
  tree.File("target/back/victim.bat", "another file", 0444);
  EXPECT_EQ(Read("back\\victim.bat"), "the walked entry");
  const std::optional<ScannedObject> scanned = Scan("back\\victim.bat");
  ASSERT_TRUE(scanned);
  ASSERT_EQ(::unlink((tree / "target/back\\victim.bat").c_str()), 0);  // renamed away
  EXPECT_EQ(Read("back\\victim.bat"), "error 2");
  EXPECT_EQ(fs.RemoveScannedFile(&*scanned).code, ENOENT);
  EXPECT_EQ(tree.Read("target/back/victim.bat"), "another file");
  EXPECT_EQ(tree.Mode("target/back/victim.bat"), 0444u);
}

TEST_F(WalkedEntryTest, ForcedDeletionKeepsTheModeOfOtherHardLinks) {
  tree.File("outside/shared.com", "shared", 0444);
  ASSERT_EQ(::link((tree / "outside/shared.com").c_str(), (tree / "target/sub/shared.com").c_str()), 0);
  tree.File("target/sub/alone.com", "alone", 0444);
  EXPECT_TRUE(RemoveScanned("sub/shared.com").ok());
  EXPECT_TRUE(RemoveScanned("sub/alone.com").ok());
  EXPECT_FALSE(tree.Exists("target/sub/shared.com"));
  EXPECT_FALSE(tree.Exists("target/sub/alone.com"));
  EXPECT_EQ(tree.Mode("outside/shared.com"), 0444u);
  EXPECT_EQ(tree.Read("outside/shared.com"), "shared");
}

TEST_F(WalkedEntryTest, ListingThroughASwappedDirectoryListsNothingOutside) {
  SwapSubForLink();
  Status status;
  EXPECT_EQ(fs.FindFirstInTree("C:\\TARGET\\sub/*.*", kTrusted.size(), TreeListing::kFiles, &status),
            nullptr);
  EXPECT_TRUE(status.code == ENOTDIR || status.code == ELOOP) << status.code;
  // The target itself, named by the user, is followed like any name.
  tree.Link("target-link", tree / "outside");
  auto search = fs.FindFirstInTree("C:\\TARGET-LINK/*.*", 15, TreeListing::kDirectories, &status);
  ASSERT_NE(search, nullptr) << status.code;
  std::string names;
  for (DirEntry entry; search->Next(&entry);) names += entry.name + " ";
  EXPECT_EQ(names, ". .. sub ");
}

// A scanned file is deleted from the directory the walk held, whatever its
// name leads to by then: a directory swapped for a link to an outside one,
// or exchanged with another directory, after the scan. Only the object the
// scan read goes; what the name leads to now stays, mode included.
TEST_F(WalkedEntryTest, DeletionRemovesTheScannedObjectFromTheHeldDirectory) {
  tree.File("target/sub/locked.com", "in the tree", 0444);
  const std::optional<ScannedObject> victim = Scan("sub/victim.com");
  const std::optional<ScannedObject> locked = Scan("sub/locked.com");
  ASSERT_TRUE(victim && locked);
  SwapSubForLink();
  EXPECT_TRUE(fs.RemoveScannedFile(&*victim).ok());
  EXPECT_FALSE(tree.Exists("target/sub.old/victim.com"));
  EXPECT_EQ(tree.Read("outside/sub/victim.com"), "elsewhere");
  EXPECT_EQ(tree.Mode("outside/sub/victim.com"), 0444u);

  // Exchanged with a folder of files of the same names.
  tree.File("outside/sub/locked.com", "elsewhere", 0444);
  ASSERT_EQ(::unlink((tree / "target/sub").c_str()), 0);
  ASSERT_EQ(::rename((tree / "target/sub.old").c_str(), (tree / "target/sub").c_str()), 0);
  ASSERT_EQ(::renameat2(AT_FDCWD, (tree / "target/sub").c_str(), AT_FDCWD,
                        (tree / "outside/sub").c_str(), RENAME_EXCHANGE),
            0);
  EXPECT_TRUE(fs.RemoveScannedFile(&*locked).ok());
  EXPECT_FALSE(tree.Exists("outside/sub/locked.com"));
  EXPECT_EQ(tree.Read("target/sub/locked.com"), "elsewhere");
  EXPECT_EQ(tree.Mode("target/sub/locked.com"), 0444u);
}

// The entry must still be the object the scan read: a file renamed over the
// scanned name, a link or a FIFO put in its place, or the file gone, and
// nothing is changed; a scan that read nothing deletes nothing.
TEST_F(WalkedEntryTest, DeletionOfAnEntryThatNamesAnotherObjectChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> replace;
    int error;
  };
  const Case cases[] = {
      {"renamed.com",
       [&](const std::string& at) {
         tree.File("target/sub/clean.com", "clean", 0444);
         ASSERT_EQ(::rename((tree / "target/sub/clean.com").c_str(), (tree / at).c_str()), 0);
       },
       ENOENT},
      {"link.com",
       [&](const std::string& at) {
         ASSERT_EQ(::unlink((tree / at).c_str()), 0);
         tree.Link(at, tree / "outside/sub/victim.com");
       },
       ELOOP},
      {"fifo.com",
       [&](const std::string& at) {
         ASSERT_EQ(::unlink((tree / at).c_str()), 0);
         tree.Fifo(at);
       },
       EINVAL},
      {"gone.com", [&](const std::string& at) { ASSERT_EQ(::unlink((tree / at).c_str()), 0); },
       ENOENT},
  };
  for (const Case& c : cases) {
    const std::string at = std::string("target/sub/") + c.name;
    tree.File(at, "scanned");
    const std::optional<ScannedObject> scanned = Scan(std::string("sub/") + c.name);
    ASSERT_TRUE(scanned) << c.name;
    c.replace(at);
    EXPECT_EQ(fs.RemoveScannedFile(&*scanned).code, c.error) << c.name;
    EXPECT_EQ(tree.Exists(at), std::string(c.name) != "gone.com") << c.name;
  }
  EXPECT_EQ(tree.Read("target/sub/renamed.com"), "clean");
  EXPECT_EQ(tree.Mode("target/sub/renamed.com"), 0444u);
  EXPECT_EQ(tree.Mode("outside/sub/victim.com"), 0444u);
  EXPECT_EQ(fs.RemoveScannedFile(nullptr).code, ENOENT);
}

}  // namespace
}  // namespace zorv::platform
