// Entries a walk found, opened for the scan and deleted (by force too):
// nothing but the regular file the walk found is opened, read or changed,
// and nothing outside the scanned tree is touched, whatever is swapped in
// meanwhile.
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

#include "host_files.h"
#include "platform/read_fully.h"
#include "temp_tree.h"

namespace zorv::platform {
namespace {

using testing::TempTree;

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

class WalkedEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.MakeDir("target/sub");
    tree.File("target/sub/victim.com", "in the tree");
    tree.MakeDir("outside/sub");
    tree.File("outside/sub/victim.com", "elsewhere", 0444);
  }

  // Replaces target/sub with a link to outside/sub, as an attacker would
  // between the listing and the use.
  void SwapSubForLink() {
    ASSERT_EQ(::rename((tree / "target/sub").c_str(), (tree / "target/sub.old").c_str()), 0);
    tree.Link("target/sub", (tree / "outside/sub"));
  }

  // Every entry of the kind `listing` that the listing of `directory`
  // delivers.
  std::vector<WalkedEntry> ListAll(WalkedEntry& directory, TreeListing listing = TreeListing::kFiles) {
    Status status;
    auto search = fs.tree.ListEntries(directory, "*.*", listing, &status);
    EXPECT_TRUE(status.ok()) << status.code;
    std::vector<WalkedEntry> entries;
    for (WalkedEntry entry; search != nullptr && search->Next(&entry);) entries.push_back(std::move(entry));
    return entries;
  }
  // The entry `leaf` of that listing; an entry without a name when there is
  // none.
  WalkedEntry Listed(WalkedEntry& directory, std::string_view leaf,
                     TreeListing listing = TreeListing::kFiles) {
    for (WalkedEntry& entry : ListAll(directory, listing)) {
      if (entry.leaf() == leaf) return std::move(entry);
    }
    return {};
  }
  // The directory sub as the walk of C:\TARGET lists it.
  WalkedEntry Sub() {
    auto target = WalkedEntry::UserNamed("C:\\TARGET\\");
    return Listed(target, "sub", TreeListing::kDirectories);
  }
  // The file `leaf` of sub as the walk lists it.
  WalkedEntry InSub(std::string_view leaf) {
    WalkedEntry sub = Sub();
    return Listed(sub, leaf);
  }

  // The first bytes of the walked file, or "error N".
  std::string Read(WalkedEntry& file) {
    Status status;
    auto opened = fs.tree.OpenEntry(file, &status);
    if (opened == nullptr) return "error " + std::to_string(status.code);
    std::string bytes(64, '?');
    std::size_t got = 0;
    if (status = ReadFully(*opened, bytes.data(), bytes.size(), &got); !status.ok()) return "read error";
    bytes.resize(got);
    return bytes;
  }
  // What the open of the walked file knew of the object it read, as a scan
  // keeps it for the file's deletion; nothing when it failed.
  std::optional<ScannedObject> Scan(WalkedEntry& file) {
    Status status;
    auto opened = fs.tree.OpenEntry(file, &status);
    return opened ? opened->Scanned() : std::nullopt;
  }
  // Deletes what Scan(`file`) read.
  Status RemoveScanned(WalkedEntry& file) {
    const std::optional<ScannedObject> scanned = Scan(file);
    return fs.tree.RemoveScannedFile(WalkedEntry(), scanned ? &*scanned : nullptr);
  }

  TempTree tree;
  testing::HostFiles fs{tree.path()};
};

TEST_F(WalkedEntryTest, DeletesTheEntryTheWalkFound) {
  WalkedEntry victim = InSub("victim.com");
  EXPECT_EQ(victim.name(), "C:\\TARGET\\sub/victim.com");
  EXPECT_TRUE(RemoveScanned(victim).ok());
  EXPECT_FALSE(tree.Exists("target/sub/victim.com"));
  EXPECT_TRUE(tree.Exists("outside/sub/victim.com"));
}

// A directory the listing found and then swapped for a link or a file is
// not listed: nothing outside the tree is reached through it.
TEST_F(WalkedEntryTest, ADirectorySwappedSinceItsListingIsNotListed) {
  for (const bool forLink : {true, false}) {
    SCOPED_TRACE(forLink ? "swapped for a link" : "swapped for a file");
    WalkedEntry sub = Sub();
    if (forLink) {
      SwapSubForLink();
    } else {
      ASSERT_EQ(::rename((tree / "target/sub").c_str(), (tree / "target/sub.old").c_str()), 0);
      tree.File("target/sub", "now a file");
    }
    Status status;
    EXPECT_EQ(fs.tree.ListEntries(sub, "*.*", TreeListing::kFiles, &status), nullptr);
    EXPECT_TRUE(status.code == ENOTDIR || status.code == ELOOP) << status.code;
    EXPECT_EQ(tree.Read("outside/sub/victim.com"), "elsewhere");
    EXPECT_EQ(tree.Mode("outside/sub/victim.com"), 0444u);
    ASSERT_EQ(::unlink((tree / "target/sub").c_str()), 0);
    ASSERT_EQ(::rename((tree / "target/sub.old").c_str(), (tree / "target/sub").c_str()), 0);
  }
}

// The files a listing delivered stay those of the directory it held: read
// and deleted there after the directory was swapped for a link.
TEST_F(WalkedEntryTest, AFileListedBeforeItsDirectoryIsSwappedStaysInTheListedDirectory) {
  WalkedEntry victim = InSub("victim.com");
  WalkedEntry again = InSub("victim.com");
  SwapSubForLink();
  EXPECT_EQ(Read(victim), "in the tree");
  EXPECT_TRUE(RemoveScanned(again).ok());
  EXPECT_FALSE(tree.Exists("target/sub.old/victim.com"));
  EXPECT_EQ(tree.Read("outside/sub/victim.com"), "elsewhere");
}

TEST_F(WalkedEntryTest, FollowsTheLinksOfTheNameTheUserGave) {
  tree.Link("target-link", tree / "target");
  tree.Link("target/named.com", tree / "outside/sub/victim.com");
  auto linked = WalkedEntry::UserNamed("C:\\TARGET-LINK/");
  WalkedEntry sub = Listed(linked, "sub", TreeListing::kDirectories);
  WalkedEntry victim = Listed(sub, "victim.com");
  EXPECT_TRUE(RemoveScanned(victim).ok());
  EXPECT_FALSE(tree.Exists("target/sub/victim.com"));
  // A file the user named is read through its link, and never deleted
  // through it.
  auto named = WalkedEntry::UserNamed("C:\\TARGET\\named.com");
  EXPECT_EQ(Read(named), "elsewhere");
  EXPECT_EQ(RemoveScanned(named).code, ELOOP);
  EXPECT_TRUE(tree.Exists("outside/sub/victim.com"));
}

TEST_F(WalkedEntryTest, ListsOnlyRegularFilesAndDirectories) {
  tree.MakeDir("target/sub/folder.com");
  tree.Fifo("target/sub/pipe.com");
  tree.Link("target/sub/link.com", (tree / "outside/sub/victim.com"));
  tree.Link("target/sub/linked-folder", (tree / "outside/sub"));
  WalkedEntry sub = Sub();
  std::string files, directories;
  for (WalkedEntry& entry : ListAll(sub)) files += std::string(entry.leaf()) + " ";
  for (WalkedEntry& entry : ListAll(sub, TreeListing::kDirectories)) {
    directories += entry.name() + " ";
  }
  EXPECT_EQ(files, "victim.com ");
  EXPECT_EQ(directories, "C:\\TARGET\\sub/folder.com/ ");
}

TEST_F(WalkedEntryTest, DeletesTheEntryWhoseNameHoldsABackslash) {
  tree.File("target/sub/x\\y.com", "found by the walk");
  tree.MakeDir("target/sub/x");
  tree.File("target/sub/x/y.com", "another file");
  WalkedEntry walked = InSub("x\\y.com");
  EXPECT_EQ(Read(walked), "found by the walk");
  EXPECT_TRUE(RemoveScanned(walked).ok());
  EXPECT_FALSE(tree.Exists("target/sub/x\\y.com"));
  EXPECT_TRUE(tree.Exists("target/sub/x/y.com"));
}

TEST_F(WalkedEntryTest, ForcedDeletionRemovesAReadOnlyFile) {
  tree.File("target/sub/locked.com", "x", 0444);
  WalkedEntry locked = InSub("locked.com");
  EXPECT_TRUE(RemoveScanned(locked).ok());
  EXPECT_FALSE(tree.Exists("target/sub/locked.com"));
}

// An entry the listing delivered as a regular file and swapped for
// anything else before its open is refused without being opened, and its
// open finds it gone.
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
      {"nothing", [](TempTree&) { return true; }, ENOENT},
  };
  for (const Swap& swap : swaps) {
    SCOPED_TRACE(swap.what);
    tree.File("target/sub/x.com", "listed");
    WalkedEntry listed = InSub("x.com");
    ASSERT_EQ(::unlink((tree / "target/sub/x.com").c_str()), 0);
    if (!swap.make(tree)) {
      std::printf("[ SKIPPED PART ] %s: mknod not permitted here\n", swap.what);
      continue;
    }
    EXPECT_EQ(Read(listed), "error " + std::to_string(swap.error));
    EXPECT_TRUE(listed.gone());
    ::unlink((tree / "target/sub/x.com").c_str());
    ::rmdir((tree / "target/sub/x.com").c_str());
  }
}

// A listing holds the directory and no descriptor of any file it
// delivered: entries waiting for their turn cost no descriptor, however
// many there are.
TEST_F(WalkedEntryTest, ListedFilesHoldNoDescriptors) {
  constexpr std::size_t kListed = 4 * kMaxFilesAhead;
  for (std::size_t i = 0; i < kListed; ++i) tree.File("target/many/" + Numbered(i), Numbered(i));
  auto target = WalkedEntry::UserNamed("C:\\TARGET\\");
  WalkedEntry many = Listed(target, "many", TreeListing::kDirectories);
  const std::size_t before = OpenDescriptors();
  std::vector<WalkedEntry> listed = ListAll(many);
  ASSERT_EQ(listed.size(), kListed);
  EXPECT_LE(OpenDescriptors(), before + 1);  // the directory the entries share
}

// A listing delivers each file the listing calls regular without looking
// at it (the first is looked at, which tells that the directory can be
// searched): the size is left to the look of the file's open, which takes
// it as a listing would have, so an entry swapped since it was listed is
// refused and found gone, and the size is the one the open found. Opens
// come in any order.
TEST_F(WalkedEntryTest, AListingLeavesTheLookToTheOpenAndTheSizeToItsLook) {
  constexpr std::size_t kListed = kMaxFilesAhead + 1;
  for (std::size_t i = 0; i < kListed; ++i) tree.File("target/many/" + Numbered(i), Numbered(i));
  tree.Fifo("target/many/pipe.com");
  tree.Link("target/many/link.com", tree / "outside/sub/victim.com");
  auto target = WalkedEntry::UserNamed("C:\\TARGET\\");
  WalkedEntry many = Listed(target, "many", TreeListing::kDirectories);
  std::vector<WalkedEntry> listed = ListAll(many);
  ASSERT_EQ(listed.size(), kListed);  // only regular files
  std::size_t sized = 0;
  for (const WalkedEntry& entry : listed) sized += entry.size() != 0;
  EXPECT_EQ(sized, 1u);  // the first, looked at
  const auto swapFor = [&](std::size_t i, const std::function<void(const std::string&)>& put) {
    const std::string at = "target/many/" + Numbered(i);
    ASSERT_EQ(::rename((tree / at).c_str(), (tree / (at + ".old")).c_str()), 0);
    put(at);
  };
  swapFor(1, [&](const std::string& at) { tree.Link(at, tree / "outside/sub/victim.com"); });
  swapFor(2, [&](const std::string& at) { tree.Fifo(at); });
  ASSERT_EQ(::unlink((tree / "target/many/f005.com").c_str()), 0);
  EXPECT_EQ(Read(listed[1]), "error " + std::to_string(ELOOP));
  EXPECT_EQ(Read(listed[2]), "error " + std::to_string(EINVAL));
  EXPECT_EQ(Read(listed[5]), "error " + std::to_string(ENOENT));
  EXPECT_TRUE(listed[1].gone() && listed[2].gone() && listed[5].gone());
  // Opened, then grown: the size is the one the open's look found.
  EXPECT_EQ(Read(listed[3]), "f003.com");
  tree.File("target/many/f003.com", "f003.com grown");
  EXPECT_EQ(listed[3].size(), Numbered(3).size());
  EXPECT_FALSE(listed[3].gone());
  for (std::size_t i = kListed; i-- > 6;) EXPECT_EQ(Read(listed[i]), Numbered(i));
  EXPECT_EQ(listed[kListed - 1].size(), Numbered(0).size());
  EXPECT_EQ(tree.Read("outside/sub/victim.com"), "elsewhere");
}

// An entry swapped for a FIFO, a link or (as root) a device node after its
// listing is never opened: inotify sees no open (an O_PATH look is none),
// and a writer blocked on the FIFO stays blocked.
TEST_F(WalkedEntryTest, AnEntrySwappedForAFifoOrADeviceIsNeverOpened) {
  for (int i = 0; i < 5; ++i) tree.File("target/many/" + Numbered(i), Numbered(i));
  auto target = WalkedEntry::UserNamed("C:\\TARGET\\");
  WalkedEntry many = Listed(target, "many", TreeListing::kDirectories);
  std::vector<WalkedEntry> listed = ListAll(many);
  ASSERT_EQ(listed.size(), 5u);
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
    EXPECT_EQ(Read(listed[swap.file]), "error " + std::to_string(swap.refusal));
    EXPECT_TRUE(listed[swap.file].gone());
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
  auto target = WalkedEntry::UserNamed("C:\\TARGET\\");
  WalkedEntry walked = Listed(target, "back\\victim.bat");
  EXPECT_EQ(Read(walked), "the walked entry");
  const std::optional<ScannedObject> scanned = Scan(walked);
  ASSERT_TRUE(scanned);
  ASSERT_EQ(::unlink((tree / "target/back\\victim.bat").c_str()), 0);  // renamed away
  EXPECT_EQ(Read(walked), "error 2");
  EXPECT_EQ(fs.tree.RemoveScannedFile(WalkedEntry(), &*scanned).code, ENOENT);
  EXPECT_EQ(tree.Read("target/back/victim.bat"), "another file");
  EXPECT_EQ(tree.Mode("target/back/victim.bat"), 0444u);
}

TEST_F(WalkedEntryTest, ForcedDeletionKeepsTheModeOfOtherHardLinks) {
  tree.File("outside/shared.com", "shared", 0444);
  ASSERT_EQ(::link((tree / "outside/shared.com").c_str(), (tree / "target/sub/shared.com").c_str()), 0);
  tree.File("target/sub/alone.com", "alone", 0444);
  WalkedEntry shared = InSub("shared.com");
  WalkedEntry alone = InSub("alone.com");
  EXPECT_TRUE(RemoveScanned(shared).ok());
  EXPECT_TRUE(RemoveScanned(alone).ok());
  EXPECT_FALSE(tree.Exists("target/sub/shared.com"));
  EXPECT_FALSE(tree.Exists("target/sub/alone.com"));
  EXPECT_EQ(tree.Mode("outside/shared.com"), 0444u);
  EXPECT_EQ(tree.Read("outside/shared.com"), "shared");
}

// A scanned file is deleted from the directory the walk held, whatever its
// name leads to by then: a directory swapped for a link to an outside one,
// or exchanged with another directory, after the scan. Only the object the
// scan read goes; what the name leads to now stays, mode included.
TEST_F(WalkedEntryTest, DeletionRemovesTheScannedObjectFromTheHeldDirectory) {
  tree.File("target/sub/locked.com", "in the tree", 0444);
  WalkedEntry victimEntry = InSub("victim.com");
  WalkedEntry lockedEntry = InSub("locked.com");
  const std::optional<ScannedObject> victim = Scan(victimEntry);
  const std::optional<ScannedObject> locked = Scan(lockedEntry);
  ASSERT_TRUE(victim && locked);
  SwapSubForLink();
  EXPECT_TRUE(fs.tree.RemoveScannedFile(WalkedEntry(), &*victim).ok());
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
  EXPECT_TRUE(fs.tree.RemoveScannedFile(WalkedEntry(), &*locked).ok());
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
    WalkedEntry entry = InSub(c.name);
    const std::optional<ScannedObject> scanned = Scan(entry);
    ASSERT_TRUE(scanned) << c.name;
    c.replace(at);
    EXPECT_EQ(fs.tree.RemoveScannedFile(WalkedEntry(), &*scanned).code, c.error) << c.name;
    EXPECT_EQ(tree.Exists(at), std::string(c.name) != "gone.com") << c.name;
  }
  EXPECT_EQ(tree.Read("target/sub/renamed.com"), "clean");
  EXPECT_EQ(tree.Mode("target/sub/renamed.com"), 0444u);
  EXPECT_EQ(tree.Mode("outside/sub/victim.com"), 0444u);
  EXPECT_EQ(fs.tree.RemoveScannedFile(WalkedEntry(), nullptr).code, ENOENT);
}

// A clean file renamed over the scanned name the moment the deletion
// changes the object (the scanner's clearing of read-only is what an
// attacker watching the folder sees): the object was already moved to a
// name of the deletion's own, so the clean file stays, and nothing of the
// deletion's own name is left.
TEST_F(WalkedEntryTest, ACleanFileRenamedOverTheNameDuringTheDeletionStays) {
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    tree.File("target/sub/victim.com", "infected", 0444);
    tree.File("target/clean.com", "clean");
    WalkedEntry victim = InSub("victim.com");
    const std::optional<ScannedObject> scanned = Scan(victim);
    ASSERT_TRUE(scanned);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(::inotify_add_watch(watch, (tree / "target/sub").c_str(), IN_ATTRIB), 0);
    std::thread attacker([&] {
      alignas(inotify_event) char events[4096];
      if (::read(watch, events, sizeof events) > 0) {
        ::rename((tree / "target/clean.com").c_str(), (tree / "target/sub/victim.com").c_str());
      }
    });
    EXPECT_TRUE(fs.tree.RemoveScannedFile(WalkedEntry(), &*scanned).ok());
    attacker.join();
    ::close(watch);
    EXPECT_EQ(tree.Read("target/sub/victim.com"), "clean");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(tree / "target/sub")) {
      left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"victim.com"});
    ASSERT_EQ(::unlink((tree / "target/sub/victim.com").c_str()), 0);
  }
}

}  // namespace
}  // namespace zorv::platform
