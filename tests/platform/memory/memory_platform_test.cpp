// What the memory backend adds to the platform contract (that part is in
// platform_contract_test.cpp): sparse contents, the tree helpers, the names
// of each naming profile, drives and the working directory, open files.
#include "platform/memory/memory_platform.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "../platform_reading.h"

namespace zorv::platform {
namespace {

using namespace memory_error;
using testing::ReadAll;
using Strings = std::vector<std::string>;

Strings List(Platform& p, std::string_view pattern, Status* status = nullptr) {
  return testing::Names(testing::Collect(p.files().FindFirst(pattern, status)));
}

std::string Read(MemoryContents& contents, std::uint64_t offset, std::size_t length) {
  std::string bytes(length, '?');
  bytes.resize(contents.Read(offset, bytes.data(), length));
  return bytes;
}

TEST(MemoryContents, StoresRunsInsideADeclaredSizeOfZeros) {
  using namespace std::string_literals;
  MemoryContents c;
  c.Write(0, "abc");
  c.Write(3, "def");        // touches the run: joins it
  c.Write(10, "XY");        // a gap of zeros
  c.Write(8, "12345");      // overlaps the second run and reaches past it
  EXPECT_EQ(c.size(), 13u);
  EXPECT_EQ(Read(c, 0, 20), "abcdef\0\0" "12345"s);
  c.Write(2, "_");
  EXPECT_EQ(Read(c, 1, 3), "b_d");
  EXPECT_EQ(Read(c, 13, 5), "");  // at the end: nothing, no failure
  EXPECT_EQ(Read(c, 99, 5), "");

  c.Resize(9);  // cuts through the second run
  EXPECT_EQ(Read(c, 0, 20), "ab_def\0\0" "1"s);
  c.Resize(12);  // the extension reads as zeros, not as the bytes cut off
  EXPECT_EQ(Read(c, 8, 20), "1\0\0\0"s);

  const std::uint64_t huge = 5ULL << 30;
  c.Resize(huge);
  c.Write(huge - 2, "zz");
  EXPECT_EQ(c.size(), huge);
  EXPECT_EQ(Read(c, huge - 4, 10), "\0\0zz"s);
  EXPECT_EQ(Read(c, 1ULL << 32, 3), "\0\0\0"s);
}

TEST(MemoryPlatform, HelpersBuildAndReadTheTree) {
  MemoryPlatform p;
  p.AddFile("C:\\work\\deep\\a.txt", "abc");
  p.AddDirectory("C:/empty/inner", kAttrHidden);
  p.AddFile("C:\\work\\ro.txt", "x", kAttrReadOnly | kAttrArchive);
  EXPECT_TRUE(p.Exists("C:\\work\\deep"));
  EXPECT_TRUE(p.Exists("C:/work/deep/a.txt"));
  EXPECT_FALSE(p.Exists("C:\\work\\DEEP\\a.txt"));  // POSIX helpers take names as spelled
  EXPECT_FALSE(p.Exists("C:\\nothing\\a.txt"));
  EXPECT_EQ(p.Contents("C:\\work\\deep\\a.txt"), "abc");
  EXPECT_EQ(p.Attributes("C:\\work\\ro.txt"), kAttrReadOnly | kAttrArchive);
  EXPECT_EQ(p.Attributes("C:\\empty\\inner"), kAttrDirectory | kAttrHidden);

  p.AddFile("C:\\work\\deep\\a.txt", "new", kAttrArchive | kAttrSystem);  // replaces
  EXPECT_EQ(p.Contents("C:\\work\\deep\\a.txt"), "new");
  EXPECT_EQ(p.Attributes("C:\\work\\deep\\a.txt"), kAttrArchive | kAttrSystem);

  p.SetFileSize("C:\\work\\deep\\a.txt", 5);
  p.WriteAt("C:\\work\\deep\\a.txt", 4, "!");
  EXPECT_EQ(p.Contents("C:\\work\\deep\\a.txt"), std::string("new\0!", 5));

  // A set-up that cannot be done fails the test at once.
  EXPECT_THROW(p.AddFile("C:\\work\\deep", "x"), std::logic_error);           // a directory
  EXPECT_THROW(p.AddFile("C:\\work\\ro.txt\\x", "x"), std::logic_error);      // under a file
  EXPECT_THROW(p.AddDirectory("C:\\work\\ro.txt\\x"), std::logic_error);
  EXPECT_THROW(p.AddFile("D:\\x", "x"), std::logic_error);                    // POSIX: C: alone
  EXPECT_THROW(static_cast<void>(p.Contents("C:\\missing")), std::logic_error);
  EXPECT_THROW(p.SetFileSize("C:\\work", 1), std::logic_error);
  EXPECT_THROW(p.SetWorkingDirectory("C:\\work\\ro.txt"), std::logic_error);
}

TEST(MemoryPlatform, PosixProfileResolvesTypedThenExactThenFirstInByteOrder) {
  MemoryPlatform p(NamingProfile::kPosix);
  p.AddFile("C:/samples/which", "lower");
  p.AddFile("C:/SAMPLES/which", "upper");
  p.AddFile("C:/dAta/which", "dAta");
  p.AddFile("C:/datA/which", "datA");

  // No typed argument: the exact spelling wins.
  EXPECT_EQ(ReadAll(p, "C:\\SAMPLES\\which"), "upper");
  EXPECT_EQ(ReadAll(p, "C:\\samples\\which"), "lower");
  // Neither spelling exists: the first in byte order ("A" < "a").
  EXPECT_EQ(ReadAll(p, "C:\\DATA\\which"), "dAta");
  EXPECT_EQ(ReadAll(p, "C:\\DATA\\WHICH"), "dAta");
  EXPECT_EQ(List(p, "C:\\DATA\\WHICH"), Strings{"which"});  // the entry's own name

  // The user typed c:\samples; the walk hands on C:\SAMPLES\... upper-cased.
  p.SetArguments({"C:\\ZORVCL.EXE", "c:\\samples", "/e"});
  EXPECT_EQ(ReadAll(p, "C:\\SAMPLES\\which"), "lower");
  EXPECT_EQ(ReadAll(p, "C:\\SAMPLES\\WHICH"), "lower");
  EXPECT_EQ(List(p, "C:\\SAMPLES\\*.*"), (Strings{".", "..", "which"}));
  // A new file keeps the typed spelling of the directories above it.
  Status status;
  ASSERT_NE(p.Create("C:\\SAMPLES\\NEW.TXT", &status), nullptr);
  EXPECT_TRUE(p.Exists("C:/samples/NEW.TXT"));
  // A typed spelling that names nothing falls back to the rules above.
  p.SetArguments({"C:\\ZORVCL.EXE", "c:\\Data"});
  EXPECT_EQ(ReadAll(p, "C:\\DATA\\which"), "dAta");

  EXPECT_EQ(p.Separators(), "/\\:");
  EXPECT_EQ(p.DirectorySeparator(), '/');
  EXPECT_EQ(ReadAll(p, "D:\\samples\\which"), "<error 2>");
  EXPECT_EQ(ReadAll(p, "/samples/which"), "lower");  // a leading separator is the root
  EXPECT_EQ(ReadAll(p, "c:samples/./../samples/which"), "lower");
}

TEST(MemoryPlatform, Win32ProfileHasOneEntryPerNameIgnoringCase) {
  MemoryPlatform p(NamingProfile::kWin32);
  p.AddFile("C:\\Samples\\Love.vbs", "first");
  p.AddFile("c:\\SAMPLES\\LOVE.VBS", "second");  // the same entry
  EXPECT_EQ(List(p, "C:\\samples\\*.*"), (Strings{".", "..", "Love.vbs"}));
  EXPECT_EQ(ReadAll(p, "C:\\sAmPlEs\\love.vbs"), "second");
  EXPECT_TRUE(p.Exists("C:\\SAMPLES\\love.VBS"));
  Status status;
  ASSERT_NE(p.Create("C:\\SAMPLES\\LOVE.VBS", &status), nullptr);
  EXPECT_EQ(List(p, "C:\\SAMPLES\\L*"), Strings{"Love.vbs"});  // spelling kept
  EXPECT_EQ(p.Contents("C:\\Samples\\Love.vbs"), "");
  ASSERT_NE(p.Create("C:\\SAMPLES\\New.Txt", &status), nullptr);
  EXPECT_EQ(List(p, "C:\\SAMPLES\\N*"), Strings{"New.Txt"});  // a new entry as given
  EXPECT_EQ(p.Separators(), "\\:/");
  EXPECT_EQ(p.DirectorySeparator(), '\\');
}

TEST(MemoryPlatform, Win32ProfileDrivesHaveRootsOfTheirOwn) {
  MemoryPlatform p(NamingProfile::kWin32);
  p.AddFile("C:\\on-c.txt", "c");
  Status status;
  EXPECT_EQ(p.FindFirst("D:\\*.*", &status), nullptr);
  EXPECT_EQ(status.code, kNoEntry);
  p.AddFile("D:\\on-d.txt", "d");
  EXPECT_EQ(List(p, "D:\\*.*"), Strings{"on-d.txt"});  // a drive's root has no "." or ".."
  EXPECT_EQ(List(p, "C:\\*.*"), Strings{"on-c.txt"});
  EXPECT_EQ(ReadAll(p, "d:\\ON-D.TXT"), "d");
  EXPECT_EQ(ReadAll(p, "C:\\on-d.txt"), "<error 2>");

  // "X:name" is relative to the working directory on that drive, a leading
  // separator is the root of the working directory's drive.
  p.AddFile("D:\\dir\\in-dir.txt", "in dir");
  p.SetWorkingDirectory("D:\\dir");
  EXPECT_EQ(ReadAll(p, "in-dir.txt"), "in dir");
  EXPECT_EQ(ReadAll(p, "D:in-dir.txt"), "in dir");
  EXPECT_EQ(ReadAll(p, "\\on-d.txt"), "d");
  EXPECT_EQ(ReadAll(p, "..\\on-d.txt"), "d");
  EXPECT_EQ(ReadAll(p, "C:on-c.txt"), "c");  // another drive: from its root
  EXPECT_EQ(List(p, "*.*"), (Strings{".", "..", "in-dir.txt"}));
}

TEST(MemoryPlatform, PosixProfileWorkingDirectoryAndDotEntries) {
  MemoryPlatform p(NamingProfile::kPosix);
  p.AddFile("C:/Here/Here.txt", "here");
  p.AddFile("C:/.profile", "");
  EXPECT_EQ(List(p, "C:/*.*"), (Strings{".", "..", ".profile", "Here"}));  // also at the root
  EXPECT_EQ(p.Attributes("C:/.profile"), kAttrArchive | kAttrHidden);      // a leading dot hides
  p.SetWorkingDirectory("C:/Here");
  EXPECT_EQ(ReadAll(p, "here.txt"), "here");
  EXPECT_EQ(List(p, "*.TXT"), Strings{"Here.txt"});
  EXPECT_EQ(ReadAll(p, "../Here/Here.txt"), "here");
  EXPECT_TRUE(p.Exists("Here.txt"));  // helpers start there too
}

TEST(MemoryPlatform, FindFirstOfANameWithoutWildcardsGivesTheEntry) {
  MemoryPlatform p;
  p.AddFile("C:\\work\\Love.vbs", "love");
  p.AddDirectory("C:\\work\\Sub");
  const struct {
    std::string_view pattern;
    Strings names;
    int status;
  } cases[] = {
      {"C:\\WORK\\LOVE.VBS", {"Love.vbs"}, 0},
      {"C:\\work\\sub", {"Sub"}, 0},
      {"C:\\work\\missing", {}, kNoEntry},
      {"C:\\work\\", {}, kNoEntry},  // a directory part alone names no entry
      {"C:\\work\\Love.vbs\\x", {}, kNotDirectory},
      {"C:\\work\\Love.vbs\\*.*", {}, kNotDirectory},
      {"C:\\work\\*.com", {}, 0},  // listed, nothing matched
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    Status status{99};
    EXPECT_EQ(List(p, c.pattern, &status), c.names);
    EXPECT_EQ(status.code, c.status);
  }
}

TEST(MemoryPlatform, OpenFilesKeepTheirBytesAndTheirAccess) {
  MemoryPlatform p;
  p.AddFile("C:\\data.bin", "0123456789");
  Status status;
  auto reader = p.OpenExisting("C:\\data.bin", Access::kRead, Share::kReadWrite, &status);
  ASSERT_NE(reader, nullptr);
  ASSERT_TRUE(p.RemoveEntry("C:\\data.bin").ok());
  EXPECT_FALSE(p.Exists("C:\\data.bin"));
  char buffer[16];
  std::size_t got = 0;
  ASSERT_TRUE(reader->Read(buffer, 4, &got).ok());  // removed, still readable
  EXPECT_EQ(std::string(buffer, got), "0123");
  std::size_t written = 99;
  EXPECT_EQ(reader->Write("x", 1, &written).code, kBadDescriptor);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(reader->Seek(-1).code, kInvalidArgument);
  EXPECT_TRUE(reader->Close().ok());
  EXPECT_EQ(reader->Read(buffer, 4, &got).code, kBadDescriptor);

  // A file truncated by Create reads as truncated through a file open on it.
  p.AddFile("C:\\log.txt", "old text");
  auto open = p.OpenExisting("C:\\log.txt", Access::kRead, Share::kReadWrite, &status);
  auto writer = p.Create("C:\\log.txt", &status);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->Read(buffer, 4, &got).code, kBadDescriptor);
  ASSERT_TRUE(writer->Seek(2).ok());
  ASSERT_TRUE(writer->Write("new", 3).ok());  // the gap before it reads as zeros
  ASSERT_TRUE(open->Read(buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), std::string("\0\0new", 5));

  // Read and write access through one file.
  auto both = p.OpenExisting("C:\\log.txt", Access::kReadWrite, Share::kNone, &status);
  ASSERT_NE(both, nullptr);
  ASSERT_TRUE(both->Write("ab", 2).ok());
  ASSERT_TRUE(both->Read(buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "new");
  EXPECT_EQ(p.Contents("C:\\log.txt"), "abnew");
}

TEST(MemoryPlatform, SetAttributesStoresWhatTheHostKeeps) {
  MemoryPlatform p(NamingProfile::kWin32);
  p.AddFile("C:\\dir\\x.com", "x", kAttrReadOnly | kAttrHidden | kAttrSystem);
  EXPECT_EQ(p.SetAttributes("C:\\dir\\y.com", kAttrArchive).code, kNoEntry);
  ASSERT_TRUE(p.SetAttributes("C:\\DIR\\X.COM", kAttrArchive).ok());
  EXPECT_EQ(p.Attributes("C:\\dir\\x.com"), kAttrArchive);
  ASSERT_TRUE(p.SetAttributes("C:\\dir", kAttrHidden).ok());  // a directory's own attributes
  EXPECT_EQ(p.Attributes("C:\\dir"), kAttrDirectory | kAttrHidden);
}

// Another run's lock is never really waited for: a LockFolder either finds
// it let go within its bound or gives up at once, and adds the time it
// would have waited to lockWaitMs().
TEST(MemoryPlatform, AnotherRunsLockIsWaitedForOnlyInTheCount) {
  MemoryPlatform p;
  p.AddDirectory("C:\\base");
  p.AddDirectory("C:\\other");
  p.HoldFolderLockElsewhere("C:\\base", 500);
  p.HoldFolderLockElsewhere("C:\\other", std::nullopt);
  EXPECT_TRUE(p.FolderLocked("C:\\base"));

  Status status;
  EXPECT_EQ(p.LockFolder("C:\\base", 499, &status), nullptr);  // still held when the bound passes
  EXPECT_EQ(status.code, kWouldBlock);
  EXPECT_EQ(p.lockWaitMs(), 499);
  auto base = p.LockFolder("C:\\base", 500, &status);  // let go just in time
  EXPECT_NE(base, nullptr);
  EXPECT_TRUE(status.ok());
  EXPECT_EQ(p.lockWaitMs(), 999);
  EXPECT_EQ(p.LockFolder("C:\\other", 60000, &status), nullptr);  // never let go
  EXPECT_EQ(status.code, kWouldBlock);
  EXPECT_EQ(p.lockWaitMs(), 60999);

  base.reset();
  EXPECT_FALSE(p.FolderLocked("C:\\base"));  // the other run's hold went with its release
  EXPECT_TRUE(p.FolderLocked("C:\\other"));
  EXPECT_THROW(p.HoldFolderLockElsewhere("C:\\missing", 1), std::logic_error);
}

TEST(MemoryPlatform, ALockMayOutliveItsPlatform) {
  std::unique_ptr<FolderLock> lock;
  {
    MemoryPlatform p;
    Status status;
    lock = p.LockFolder("C:\\", 0, &status);
    ASSERT_NE(lock, nullptr);
  }
  lock.reset();  // finds no table to leave: a dangling one would show under the sanitizers
}

}  // namespace
}  // namespace zorv::platform
