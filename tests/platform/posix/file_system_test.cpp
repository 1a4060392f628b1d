// The host file code in the scanner's names: search, attributes, case
// resolution, the read-only emulation, opening and creating.
#include "host_files.h"

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/ascii_case.h"
#include "../platform_reading.h"
#include "temp_tree.h"

namespace zorv::platform {
namespace {

using testing::Collect;
using testing::Names;
using testing::TempTree;
using Strings = std::vector<std::string>;

// Gives a test a temporary folder that stands as drive C:. Tests build entries through `tree` with
// host names and look at them through `fs` with drive names, so what the backend reports is
// checked against what lies on the disk.
class FileSystemTest : public ::testing::Test {
 protected:
  // Keeps the order in which the search delivers its entries, so a comparison with a list checks
  // the sorting as well as the matching.
  Strings List(std::string_view pattern, Status* status = nullptr) {
    return Names(Collect(fs.files.FindFirst(pattern, status)));
  }
  // Hands both the file and the status to ContentsOrError, so a caller compares one string
  // whichever way the open went.
  std::string ReadAll(std::string_view name) {
    Status status;
    auto file = fs.files.OpenExisting(name, Access::kRead, Share::kReadWrite, &status);
    return testing::ContentsOrError(std::move(file), status);
  }

  // Must stay declared before `fs`: members are initialised in declaration order, and the
  // initialiser of `fs` reads the path of this folder.
  TempTree tree;
  testing::HostFiles fs{tree.path()};
};

TEST_F(FileSystemTest, DeliversFilesAndDirectoriesSortedWithDotEntries) {
  // "A.EXE" and "a.exe" are two files here, so the temporary folder has to lie on a case-sensitive
  // file system.
  for (const char* name : {"b.txt", "A.EXE", "a.exe", "_x", "Zeta"}) tree.File(name);
  tree.MakeDir("sub");
  // Names sort as if upper-cased: "_" (0x5F) comes after "Z" (0x5A), whereas lower-casing would
  // put "_x" before "a" (0x61). Names equal but for case fall back to byte order, so "A.EXE"
  // precedes "a.exe". The pattern "*.*" also takes names without a dot, such as "sub".
  EXPECT_EQ(List("C:\\*.*"), (Strings{".", "..", "A.EXE", "a.exe", "b.txt", "sub", "Zeta", "_x"}));
  EXPECT_EQ(List("C:/*.EXE"), (Strings{"A.EXE", "a.exe"}));
  // With no separator after the colon the search still runs in the root of the drive.
  EXPECT_EQ(List("C:*.exe"), (Strings{"A.EXE", "a.exe"}));
}

TEST_F(FileSystemTest, GivesAttributesAndSixtyFourBitSizes) {
  tree.File("plain.com", "12345");
  tree.File("locked.com", "x", 0444);
  tree.File(".hidden", "");
  tree.MakeDir("folder");
  const std::string big = (tree / "big.bin");
  {
    const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // 5 << 30 is 5,368,709,120, above the 4,294,967,296 that 32 bits can count. A size cut to 32
    // bits would come out as 1,073,741,824 and fail the comparison below.
    ASSERT_EQ(::ftruncate(fd, 5LL << 30), 0);  // sparse: 5 GB of nothing
    ::close(fd);
  }
  struct Expected {
    std::uint32_t attributes;
    std::uint64_t size;
  };
  // The write-protected mode 0444 shows as read-only and a leading dot as hidden, which covers "."
  // and ".." too. Directories carry no archive bit and report size 0, whatever size the host gives
  // them.
  const std::map<std::string, Expected> expected = {
      {".", {kAttrDirectory | kAttrHidden, 0}},
      {"..", {kAttrDirectory | kAttrHidden, 0}},
      {".hidden", {kAttrArchive | kAttrHidden, 0}},
      {"big.bin", {kAttrArchive, 5ULL << 30}},
      {"folder", {kAttrDirectory, 0}},
      {"locked.com", {kAttrArchive | kAttrReadOnly, 1}},
      {"plain.com", {kAttrArchive, 5}},
  };
  const auto entries = Collect(fs.files.FindFirst("C:\\*.*", nullptr));
  // Equal counts together with the lookup of each delivered name below show that no expected entry
  // is missing, since names in a directory are unique.
  ASSERT_EQ(entries.size(), expected.size());
  for (const DirEntry& e : entries) {
    // Has to stop the test on an unknown name, because `at` in the next lines would throw for it.
    ASSERT_TRUE(expected.count(e.name)) << e.name;
    EXPECT_EQ(e.attributes, expected.at(e.name).attributes) << e.name;
    EXPECT_EQ(e.size, expected.at(e.name).size) << e.name;
  }
}

// A link is left out whatever it points to: a file, a directory, the host's root, another link in
// a loop or nothing. A recursive walk that followed "outside" would leave the tree, and one that
// followed a link to a parent would not end.
TEST_F(FileSystemTest, NeverDeliversFifosSocketsOrLinksInAListing) {
  tree.File("real.com");
  tree.MakeDir("realdir");
  tree.Fifo("pipe.com");
  tree.Socket("sock.com");
  tree.Link("tofile.com", (tree / "real.com"));
  tree.Link("todir", (tree / "realdir"));
  tree.Link("outside", "/");
  tree.Link("loop1", (tree / "loop2"));
  tree.Link("loop2", (tree / "loop1"));
  tree.Link("dangling.com", (tree / "nothing"));
  EXPECT_EQ(List("C:\\*.*"), (Strings{".", "..", "real.com", "realdir"}));
}

TEST_F(FileSystemTest, FollowsALinkNamedDirectly) {
  tree.File("real.com", "abc");
  tree.Link("tofile.com", (tree / "real.com"));
  tree.Link("loop1", (tree / "loop2"));
  tree.Link("loop2", (tree / "loop1"));
  tree.Fifo("pipe.com");

  // Without wildcards the pattern names one entry, and here the link is followed: the attributes
  // and the size of 3 are those of "real.com", while a link's own size would be the length of its
  // target path.
  const auto entries = Collect(fs.files.FindFirst("C:\\TOFILE.COM", nullptr));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "tofile.com");  // the entry's own name, as stored
  EXPECT_EQ(entries[0].attributes, kAttrArchive);
  EXPECT_EQ(entries[0].size, 3u);

  Status status;
  EXPECT_EQ(fs.files.FindFirst("C:\\loop1", &status), nullptr);
  EXPECT_EQ(status.code, ELOOP);
  // A FIFO named directly exists but is no file to scan: no entry, no error.
  EXPECT_EQ(fs.files.FindFirst("C:\\pipe.com", &status), nullptr);
  // `status` still held ELOOP from the search above, so the zero shows that FindFirst resets it
  // even when it returns no entry.
  EXPECT_EQ(status.code, 0);
}

TEST_F(FileSystemTest, TellsAnEmptyMatchFromAnUnlistableDirectory) {
  tree.File("a.txt");
  // Starts at a value that no call here should leave behind, so the zero below must have been
  // written by FindFirst. A null result alone is ambiguous; the code tells "nothing matched" from
  // "could not look".
  Status status{99};
  EXPECT_EQ(fs.files.FindFirst("C:\\*.com", &status), nullptr);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(fs.files.FindFirst("C:\\missing\\*.*", &status), nullptr);
  EXPECT_EQ(status.code, ENOENT);
  EXPECT_EQ(fs.files.FindFirst("C:\\a.txt\\*.*", &status), nullptr);
  EXPECT_EQ(status.code, ENOTDIR);
  // A drive letter without a mapping reports the same code as a missing directory.
  EXPECT_EQ(fs.files.FindFirst("D:\\*.*", &status), nullptr);
  EXPECT_EQ(status.code, ENOENT);
  // A name ending in a separator is a directory, not a file to find.
  EXPECT_EQ(fs.files.FindFirst("C:\\", &status), nullptr);
  EXPECT_EQ(status.code, ENOENT);
}

TEST(PseudoFileSystems, DeliverNoEntries) {
  testing::HostFiles host("/");
  // The last name has no wildcard and exists, yet it too gives no entry and no error, so the rule
  // covers direct names as well as listings.
  for (const char* pattern : {"/proc/*.*", "/proc/self/*", "/sys/*.*", "/proc/self/status"}) {
    Status status{99};
    EXPECT_EQ(host.files.FindFirst(pattern, &status), nullptr) << pattern;
    EXPECT_EQ(status.code, 0) << pattern;
  }
  // The same search elsewhere does deliver.
  EXPECT_NE(host.files.FindFirst("/*.*", nullptr), nullptr);
}

TEST_F(FileSystemTest, ResolvesNamesWithoutRegardToCase) {
  tree.MakeDir("Samples/Deep");
  tree.File("Samples/Deep/Love.vbs", "love");
  // Each part of the path is matched on its own, directories as well as the file. The searches
  // below still report the name as stored, not as asked for.
  EXPECT_EQ(ReadAll("C:\\SAMPLES\\DEEP\\LOVE.VBS"), "love");
  EXPECT_EQ(List("C:\\SAMPLES\\DEEP\\*.*"), (Strings{".", "..", "Love.vbs"}));
  EXPECT_EQ(Names(Collect(fs.files.FindFirst("C:\\samples\\deep\\love.VBS", nullptr))),
            (Strings{"Love.vbs"}));
}

TEST_F(FileSystemTest, PrefersTheTypedSpellingThenTheExactOneThenTheFirstInByteOrder) {
  tree.MakeDir("samples");
  tree.MakeDir("SAMPLES");
  tree.File("samples/which", "lower");
  tree.File("SAMPLES/which", "upper");
  // Neither folder is spelled "DATA", so byte order decides: the two differ first at the second
  // letter, and "A" (0x41) in "dAta" sorts before "a" (0x61) in "datA".
  tree.MakeDir("dAta");
  tree.MakeDir("datA");
  tree.File("dAta/which", "dAta");
  tree.File("datA/which", "datA");

  // No typed argument: the exact spelling wins.
  EXPECT_EQ(ReadAll("C:\\SAMPLES\\which"), "upper");
  EXPECT_EQ(ReadAll("C:\\samples\\which"), "lower");
  // Neither spelling exists: the first in byte order ("A" < "a").
  EXPECT_EQ(ReadAll("C:\\DATA\\which"), "dAta");

  // The user typed c:\samples; the walk hands on C:\SAMPLES\... upper-cased.
  fs.SetTypedArguments({"c:\\samples", "/e"});
  // "SAMPLES" exists exactly as asked, yet the typed spelling outranks it and leads to "samples".
  EXPECT_EQ(ReadAll("C:\\SAMPLES\\which"), "lower");
  EXPECT_EQ(List("C:\\SAMPLES\\*.*"), (Strings{".", "..", "which"}));
  // The typed argument settles the folder alone; the rest of the name, "WHICH", is still matched
  // without regard to case.
  EXPECT_EQ(ReadAll("C:\\SAMPLES\\WHICH"), "lower");
  // A typed spelling that names nothing falls back to the rules above.
  fs.SetTypedArguments({"c:\\Data"});
  EXPECT_EQ(ReadAll("C:\\DATA\\which"), "dAta");
}

TEST(HostNames, AnUpperCasedTargetFindsTheFolderTypedInLowerCase) {
  TempTree tree;
  tree.MakeDir("samples");
  tree.MakeDir("SAMPLES");
  tree.File("samples/x.com", "typed");
  tree.File("SAMPLES/x.com", "other");
  testing::HostFiles fs("/");
  const std::string typed = (tree / "samples");
  fs.SetTypedArguments({typed, "/e"});
  Status status;
  // The whole absolute path is upper-cased, so the parents of the temporary folder must be
  // resolved too. At the last folder "SAMPLES" would match exactly, and the typed argument has to
  // win over it.
  auto file = fs.files.OpenExisting(common::UpperAscii(typed) + "/x.com", Access::kRead, Share::kReadWrite, &status);
  ASSERT_NE(file, nullptr) << status.code;
  char content[8] = {};
  std::size_t got = 0;
  ASSERT_TRUE(file->Read(content, sizeof content, &got).ok());
  EXPECT_EQ(std::string(content, got), "typed");
}

TEST_F(FileSystemTest, ReachesAHostNameThatHoldsABackslash) {
  // On the host a backslash is an ordinary character, so this is one file in the root, beside the
  // folder "a" that holds "b.com".
  tree.File("a\\b.com", "literal");
  tree.MakeDir("a");
  tree.File("a/b.com", "nested");
  // The walk joins entry names with "/", so "a\b.com" arrives whole.
  EXPECT_EQ(List("C:/*.com"), (Strings{"a\\b.com"}));
  // The entry spelled exactly so is tried before the backslash is taken as a separator; otherwise
  // this would read "nested".
  EXPECT_EQ(ReadAll("C:/a\\b.com"), "literal");
  EXPECT_EQ(ReadAll("C:/a/b.com"), "nested");
  // Where no entry is spelled exactly so, the backslash separates.
  EXPECT_EQ(ReadAll("C:/a\\B.COM"), "nested");
  tree.MakeDir("dir");
  tree.File("dir/c.com", "in dir");
  EXPECT_EQ(ReadAll("C:\\dir\\c.com"), "in dir");
}

// The kernel lets root write to a file of mode 0444, so for root the EACCES has to come from the
// backend's own check of the mode.
TEST_F(FileSystemTest, ReadOnlyBindsRootToo) {
  tree.File("locked.txt", "keep", 0444);
  Status status;
  EXPECT_EQ(fs.files.OpenExisting("C:\\locked.txt", Access::kWrite, Share::kReadWrite, &status), nullptr);
  EXPECT_EQ(status.code, EACCES);
  EXPECT_EQ(fs.files.OpenExisting("C:\\locked.txt", Access::kReadWrite, Share::kReadWrite, &status), nullptr);
  EXPECT_EQ(status.code, EACCES);
  EXPECT_EQ(fs.files.OpenAppend("C:\\locked.txt", &status), nullptr);
  EXPECT_EQ(status.code, EACCES);
  EXPECT_EQ(fs.files.Create("C:\\locked.txt", &status), nullptr);
  EXPECT_EQ(status.code, EACCES);
  // Create truncates an existing file, so the refusal must come before the file is touched.
  EXPECT_EQ(tree.Read("locked.txt"), "keep");
  EXPECT_NE(fs.files.OpenExisting("C:\\locked.txt", Access::kRead, Share::kReadWrite, &status), nullptr);
}

TEST_F(FileSystemTest, CreatesTruncatesAppendsAndCreatesExclusively) {
  Status status;
  auto created = fs.files.Create("C:\\report.txt", &status);
  ASSERT_NE(created, nullptr) << status.code;
  ASSERT_TRUE(created->Write("first\r\n", 7).ok());
  ASSERT_TRUE(created->Close().ok());

  // The upper-cased name has to find "report.txt"; a second file would leave the first one without
  // the added line.
  auto appended = fs.files.OpenAppend("C:\\REPORT.TXT", &status);
  ASSERT_NE(appended, nullptr) << status.code;
  std::size_t written = 0;
  ASSERT_TRUE(appended->Write("second\r\n", 8, &written).ok());
  EXPECT_EQ(written, 8u);
  ASSERT_TRUE(appended->Close().ok());
  EXPECT_EQ(tree.Read("report.txt"), "first\r\nsecond\r\n");

  // CreateNew refuses any existing entry, also one in another case or a link.
  EXPECT_EQ(fs.files.CreateNew("C:\\Report.txt", &status), nullptr);
  EXPECT_EQ(status.code, EEXIST);
  // The target does not exist. The link itself counts as an existing entry, and a CreateNew that
  // followed it would make "elsewhere".
  tree.Link("link.tmp", (tree / "elsewhere"));
  EXPECT_EQ(fs.files.CreateNew("C:\\link.tmp", &status), nullptr);
  EXPECT_EQ(status.code, EEXIST);
  EXPECT_FALSE(tree.Exists("elsewhere"));
  ASSERT_NE(fs.files.CreateNew("C:\\fresh.tmp", &status), nullptr);

  auto truncated = fs.files.Create("C:\\report.txt", &status);
  ASSERT_NE(truncated, nullptr);
  // The file is emptied by the opening itself, before anything is written. OpenAppend, by
  // contrast, does not create a missing file.
  EXPECT_EQ(tree.Read("report.txt"), "");
  EXPECT_EQ(fs.files.OpenAppend("C:\\missing.txt", &status), nullptr);
  EXPECT_EQ(status.code, ENOENT);
}

TEST_F(FileSystemTest, OpensOnlyRegularFiles) {
  tree.MakeDir("folder");
  tree.Fifo("pipe");
  Status status;
  // A plain read-only open of a directory succeeds on POSIX, so the backend has to look at the
  // type itself to refuse it.
  EXPECT_EQ(fs.files.OpenExisting("C:\\folder", Access::kRead, Share::kReadWrite, &status), nullptr);
  EXPECT_EQ(status.code, EISDIR);
  // Would block for ever without a writer, if it were opened at all.
  EXPECT_EQ(fs.files.OpenExisting("C:\\pipe", Access::kRead, Share::kReadWrite, &status), nullptr);
  EXPECT_EQ(status.code, EINVAL);
}

TEST_F(FileSystemTest, FilesReadSeekAndTellTheirSize) {
  tree.File("data.bin", "0123456789");
  Status status;
  auto file = fs.files.OpenExisting("C:\\data.bin", Access::kRead, Share::kReadWrite, &status);
  ASSERT_NE(file, nullptr);
  std::int64_t size = 0;
  ASSERT_TRUE(file->Size(&size).ok());
  EXPECT_EQ(size, 10);
  // The offset counts from the start: 7 of 10 bytes leaves "789", and the read succeeds with 3
  // bytes although 16 were asked for.
  ASSERT_TRUE(file->Seek(7).ok());
  char buffer[16];
  std::size_t got = 0;
  ASSERT_TRUE(file->Read(buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "789");
  ASSERT_TRUE(file->Read(buffer, sizeof buffer, &got).ok());  // the end is no failure
  // `got` was 3 after the read before, so a read at the end must set it to zero.
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(file->Close().ok());
}

TEST_F(FileSystemTest, RelativeNamesStartAtTheCurrentDirectory) {
  tree.File("Here.txt", "here");
  // The current directory belongs to the whole process, so it is put back for the tests that
  // follow. Called with null, getcwd allocates the buffer, which is freed at the end.
  char* saved = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(tree.path().c_str()), 0);
  EXPECT_EQ(ReadAll("here.txt"), "here");
  EXPECT_EQ(List("*.TXT"), (Strings{"Here.txt"}));
  ASSERT_EQ(::chdir(saved), 0);
  ::free(saved);
}

TEST_F(FileSystemTest, DriveSetIsCAlone) {
  // Bit 0 stands for A, so C alone is bit 2, the value 4.
  EXPECT_EQ(fs.tree.LogicalDrives(), 1u << 2);
  EXPECT_EQ(fs.tree.DriveCategoryOf('D'), DriveCategory::kInvalid);
  // The category follows what the root maps to: a pseudo file system is unknown, while a missing
  // folder is as invalid as a letter with no mapping.
  EXPECT_EQ(testing::HostFiles("/proc").tree.DriveCategoryOf('C'), DriveCategory::kUnknown);
  EXPECT_EQ(testing::HostFiles((tree / "missing")).tree.DriveCategoryOf('C'), DriveCategory::kInvalid);
}

}  // namespace
}  // namespace zorv::platform
