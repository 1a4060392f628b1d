// The Win32 backend where it goes beyond the platform contract: sharing
// modes, hard links of a read-only file, a walked entry's handle checked
// against the path the walk found, drive categories, the arguments.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_process.h"
#include "win32_temp_folder.h"

namespace zorv::platform {
namespace {

class Win32BackendTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& relative) const { return folder_.path() + "\\" + relative; }
  void Write(const std::string& relative, const std::string& contents) {
    folder_.AddFile(relative, contents, FILE_ATTRIBUTE_ARCHIVE);
  }
  bool Exists(const std::string& relative) const {
    return ::GetFileAttributesA(Path(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  DWORD Attributes(const std::string& relative) const {
    return ::GetFileAttributesA(Path(relative).c_str());
  }
  // The trusted prefix of a walk of the folder: its name and a "\".
  std::size_t Trusted() const { return folder_.path().size() + 1; }
  // Deletes the file `relative` as a run deletes a file it scanned.
  Status RemoveScanned(const std::string& relative) {
    Status status;
    auto file = files_.OpenInTree(Path(relative), Trusted(), &status);
    const std::optional<ScannedObject> scanned = file ? file->Scanned() : std::nullopt;
    file.reset();
    return files_.RemoveScannedFile({Path(relative), Trusted()}, scanned ? &*scanned : nullptr);
  }

  testing::Win32TempFolder folder_;
  Win32FileSystem files_;
};

TEST_F(Win32BackendTest, SharingModesAreTheSystems) {
  Write("held.bin", "data");
  Status status;
  auto shared = files_.OpenExisting(Path("held.bin"), Access::kRead, Share::kReadWrite, &status);
  ASSERT_NE(shared, nullptr) << status.code;
  EXPECT_NE(files_.OpenExisting(Path("held.bin"), Access::kRead, Share::kReadWrite, &status),
            nullptr);
  EXPECT_EQ(files_.OpenExisting(Path("held.bin"), Access::kRead, Share::kNone, &status), nullptr);
  EXPECT_EQ(status.code, ERROR_SHARING_VIOLATION);

  // A file another handle holds without sharing cannot be scanned.
  shared.reset();
  auto exclusive = files_.OpenExisting(Path("held.bin"), Access::kRead, Share::kNone, &status);
  ASSERT_NE(exclusive, nullptr) << status.code;
  EXPECT_EQ(files_.OpenInTree(Path("held.bin"), Trusted(), &status), nullptr);
  EXPECT_EQ(status.code, ERROR_SHARING_VIOLATION);
}

TEST_F(Win32BackendTest, ForcedDeletionLeavesTheOtherHardLinksReadOnly) {
  folder_.AddFile("first.com", "infected", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(::CreateHardLinkA(Path("second.com").c_str(), Path("first.com").c_str(), nullptr));

  EXPECT_TRUE(RemoveScanned("first.com").ok());
  EXPECT_FALSE(Exists("first.com"));
  ASSERT_TRUE(Exists("second.com"));
  EXPECT_NE(Attributes("second.com") & FILE_ATTRIBUTE_READONLY, 0u);
  // The last name goes too, read-only or not.
  EXPECT_EQ(files_.RemoveFile(Path("second.com"), Trusted()).code, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(RemoveScanned("second.com").ok());
  EXPECT_FALSE(Exists("second.com"));
}

// Only the object the scan read is deleted: a file renamed away while the
// scan holds it, and another put in its place, leaves the other file in
// place.
TEST_F(Win32BackendTest, ScannedDeletionRemovesOnlyTheObjectTheScanRead) {
  Write("swapped.com", "scanned");
  Status status;
  auto file = files_.OpenInTree(Path("swapped.com"), Trusted(), &status);
  ASSERT_NE(file, nullptr) << status.code;
  const std::optional<ScannedObject> scanned = file->Scanned();
  ASSERT_TRUE(scanned);
  file.reset();
  ASSERT_TRUE(::MoveFileExA(Path("swapped.com").c_str(), Path("moved.com").c_str(), 0));
  Write("swapped.com", "clean");
  EXPECT_EQ(files_.RemoveScannedFile({Path("swapped.com"), Trusted()}, &*scanned).code,
            ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(Exists("swapped.com"));
  EXPECT_TRUE(Exists("moved.com"));
}

TEST_F(Win32BackendTest, AWalkedNameMustBeWhereTheHandleIs) {
  // "sub\..\x.com" opens x.com, but not as the entry the walk names: the
  // walk never makes such a name, so it is refused rather than followed.
  Write("x.com", "x");
  Write("sub\\y.com", "y");
  Status status;
  EXPECT_EQ(files_.OpenInTree(Path("sub\\..\\x.com"), Trusted(), &status), nullptr);
  EXPECT_EQ(status.code, ERROR_CANT_RESOLVE_FILENAME);
  EXPECT_EQ(files_.RemoveFile(Path("sub\\..\\x.com"), Trusted()).code, ERROR_CANT_RESOLVE_FILENAME);
  EXPECT_TRUE(Exists("x.com"));
  // Named whole by the user, the same name is followed as the system does.
  const std::string named = Path("sub\\..\\x.com");
  EXPECT_NE(files_.OpenInTree(named, named.size(), &status), nullptr) << status.code;
  // Another case of the walked part is the same entry on this file system.
  EXPECT_NE(files_.OpenInTree(Path("SUB\\Y.COM"), Trusted(), &status), nullptr) << status.code;
}

TEST_F(Win32BackendTest, TheReportIsAppendedOnlyAsTheEntryItself) {
  Write("report.txt", "old\r\n");
  Status status;
  auto report = files_.OpenAppend(Path("report.txt"), &status);
  ASSERT_NE(report, nullptr) << status.code;
  EXPECT_TRUE(report->Write("new\r\n", 5).ok());
  EXPECT_TRUE(report->Close().ok());
  EXPECT_EQ(folder_.Contents("report.txt"), "old\r\nnew\r\n");
  EXPECT_EQ(files_.OpenAppend(Path("sub"), &status), nullptr);
}

TEST_F(Win32BackendTest, DriveCategories) {
  // Wine's C: is a fixed disk that reports NTFS; a letter without a drive is
  // invalid.
  EXPECT_EQ(files_.DriveCategoryOf('C'), DriveCategory::kNtfs);
  EXPECT_NE(files_.LogicalDrives() & (1u << ('C' - 'A')), 0u);
  char absent = 0;
  for (char letter = 'Z'; letter > 'C' && absent == 0; --letter) {
    if ((files_.LogicalDrives() & (1u << (letter - 'A'))) == 0) absent = letter;
  }
  ASSERT_NE(absent, 0);
  EXPECT_EQ(files_.DriveCategoryOf(absent), DriveCategory::kInvalid);
}

// The processors of the affinity mask: narrowed to one, the answer
// follows it, and the mask is put back afterwards.
TEST(Win32Process, UsableCoresFollowTheAffinityMask) {
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system));
  EXPECT_GE(AffinityProcessors(), 1u);
  const DWORD_PTR lowest = process & (~process + 1);
  ASSERT_TRUE(::SetProcessAffinityMask(::GetCurrentProcess(), lowest));
  const std::size_t narrowed = AffinityProcessors();
  ASSERT_TRUE(::SetProcessAffinityMask(::GetCurrentProcess(), process));
  EXPECT_EQ(narrowed, 1u);
}

TEST(Win32Process, ArgumentZeroIsTheProgramsFullPath) {
  const auto arguments = ProcessArguments();
  ASSERT_FALSE(arguments.empty());
  char module[MAX_PATH + 1];
  ASSERT_GT(::GetModuleFileNameA(nullptr, module, sizeof module), 0u);
  EXPECT_EQ(arguments[0], module);
  EXPECT_EQ(arguments[0].substr(1, 2), ":\\");
}

}  // namespace
}  // namespace zorv::platform
