// The Win32 backend where it goes beyond the platform contract: the names
// the system is given where a folder stands for drive C:, sharing modes,
// hard links of a read-only file, a walk's entries checked against the
// path the walk found and deleted only as the object the scan read, drive
// categories, the arguments.
#include <windows.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/ascii_case.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_held_entry.h"
#include "platform/win32/win32_process.h"
#include "platform/win32/win32_tree.h"
#include "win32_temp_folder.h"

namespace zorv::platform {
namespace {

// A folder for drive C: takes the place of a leading "C:" in either case
// and of nothing else; without one every name stands as it is.
TEST(Win32SystemName, AFolderStandsForDriveCAlone) {
  struct Case {
    const char* name;
    const char* root;
    const char* given;
  };
  const Case cases[] = {
      {"C:\\work\\x.com", "Z:\\t\\c", "Z:\\t\\c\\work\\x.com"},
      {"c:\\work\\", "Z:\\t\\c", "Z:\\t\\c\\work\\"},
      {"C:", "Z:\\t\\c", "Z:\\t\\c"},
      {"D:\\work\\x.com", "Z:\\t\\c", "D:\\work\\x.com"},
      {"work\\C:\\x.com", "Z:\\t\\c", "work\\C:\\x.com"},
      {"C", "Z:\\t\\c", "C"},
      {"", "Z:\\t\\c", ""},
      {"C:\\work\\x.com", "", "C:\\work\\x.com"},
      {"c:\\", "", "c:\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemName(c.name, c.root), c.given) << c.name << " with root " << c.root;
  }
}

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

  // The test's folder as the user names it for a walk (`folder`, its name
  // ending with its separator).
  static WalkedEntry Target(const std::string& folder) {
    return WalkedEntry::UserNamed(folder + "\\");
  }
  // The entry of the leaf `leaf` in a listing by wildcard of `directory`,
  // as a walk finds it; an empty entry when the listing gives none.
  WalkedEntry Listed(WalkedEntry& directory, const std::string& leaf, TreeListing listing) {
    Status status;
    auto search = tree_.ListEntries(directory, "*", listing, &status);
    for (WalkedEntry entry; search != nullptr && search->Next(&entry);) {
      if (entry.leaf() == leaf) return entry;
    }
    ADD_FAILURE() << leaf << " not listed in " << directory.name() << ": error " << status.code;
    return {};
  }
  // The file `relative` ("\\" between its directories) as a walk of the
  // folder `folder` finds it: each directory on the way from the listing of
  // the one before, the file from its directory's listing.
  WalkedEntry Walked(const std::string& relative, const std::string& folder) {
    WalkedEntry directory = Target(folder);
    std::size_t start = 0;
    for (std::size_t end; (end = relative.find('\\', start)) != std::string::npos; start = end + 1) {
      directory = Listed(directory, relative.substr(start, end - start), TreeListing::kDirectories);
    }
    return Listed(directory, relative.substr(start), TreeListing::kFiles);
  }
  WalkedEntry Walked(const std::string& relative) { return Walked(relative, folder_.path()); }

  // What a scan's open of `entry` knew of the object it read.
  std::optional<ScannedObject> Scan(WalkedEntry& entry) {
    Status status;
    auto file = tree_.OpenEntry(entry, &status);
    return file ? file->Scanned() : std::nullopt;
  }
  // Deletes `entry` as a run deletes a file it scanned.
  Status RemoveScanned(WalkedEntry& entry) {
    const std::optional<ScannedObject> scanned = Scan(entry);
    return tree_.RemoveScannedFile(entry, scanned ? &*scanned : nullptr);
  }
  Status OpenStatus(WalkedEntry& entry) {
    Status status;
    static_cast<void>(tree_.OpenEntry(entry, &status));
    return status;
  }

  testing::Win32TempFolder folder_;
  Win32Files files_;
  Win32Tree tree_;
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
  WalkedEntry walked = Walked("held.bin");
  auto exclusive = files_.OpenExisting(Path("held.bin"), Access::kRead, Share::kNone, &status);
  ASSERT_NE(exclusive, nullptr) << status.code;
  EXPECT_EQ(OpenStatus(walked).code, ERROR_SHARING_VIOLATION);
}

TEST_F(Win32BackendTest, ForcedDeletionLeavesTheOtherHardLinksReadOnly) {
  folder_.AddFile("first.com", "infected", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(::CreateHardLinkA(Path("second.com").c_str(), Path("first.com").c_str(), nullptr));

  WalkedEntry first = Walked("first.com");
  EXPECT_TRUE(RemoveScanned(first).ok());
  EXPECT_FALSE(Exists("first.com"));
  ASSERT_TRUE(Exists("second.com"));
  EXPECT_NE(Attributes("second.com") & FILE_ATTRIBUTE_READONLY, 0u);
  // The last name goes too, read-only or not, here as a file the user named.
  WalkedEntry second = WalkedEntry::UserNamed(Path("second.com"));
  EXPECT_TRUE(RemoveScanned(second).ok());
  EXPECT_FALSE(Exists("second.com"));
}

// Only the object the scan read is deleted: a file renamed away after the
// scan, and another put in its place, leaves the other file in place,
// whether a listing found the entry or the user named it.
TEST_F(Win32BackendTest, ScannedDeletionRemovesOnlyTheObjectTheScanRead) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named by the user" : "listed");
    Write("swapped.com", "scanned");
    WalkedEntry entry = named ? WalkedEntry::UserNamed(Path("swapped.com")) : Walked("swapped.com");
    std::optional<ScannedObject> scanned = Scan(entry);
    ASSERT_TRUE(scanned);
    ASSERT_TRUE(::MoveFileExA(Path("swapped.com").c_str(), Path("moved.com").c_str(), 0));
    Write("swapped.com", "clean");
    EXPECT_EQ(tree_.RemoveScannedFile(entry, &*scanned).code, ERROR_FILE_NOT_FOUND);
    scanned.reset();  // a file marked for deletion goes with its last handle
    EXPECT_EQ(folder_.Contents("swapped.com"), "clean");
    EXPECT_TRUE(Exists("moved.com"));
    ASSERT_TRUE(::DeleteFileA(Path("moved.com").c_str()));
  }
}

// The entry "sub\..\x.com" of the folder's walk opens x.com, but not as
// the entry its components name: the handle's real path is not the
// folder's followed by them, as when a directory on the way is swapped for
// a junction after its check (which wine cannot make). The walk never
// makes such a name; it is refused rather than followed.
TEST_F(Win32BackendTest, AWalkedEntryMustBeWhereTheHandleIs) {
  Write("x.com", "x");
  Write("sub\\y.com", "y");
  WalkedEntry target = Target(folder_.path());
  const WalkedEntry sub = Listed(target, "sub", TreeListing::kDirectories);
  WalkedEntry elsewhere;
  EntryAccess::Fill(&elsewhere, sub.name(), "..\\x.com", kAttrArchive, 1, '\0');
  EntryAccess::Place(elsewhere) = EntryAccess::Place(sub);
  WalkedEntry named = WalkedEntry::UserNamed(Path("sub\\..\\x.com"));
  std::optional<ScannedObject> scanned = Scan(named);
  ASSERT_TRUE(scanned);

  EXPECT_EQ(OpenStatus(elsewhere).code, ERROR_CANT_RESOLVE_FILENAME);
  EXPECT_EQ(tree_.RemoveScannedFile(elsewhere, &*scanned).code, ERROR_CANT_RESOLVE_FILENAME);
  scanned.reset();  // a file marked for deletion goes with its last handle
  EXPECT_TRUE(Exists("x.com"));
  // Named whole by the user, the same name is followed as the system does,
  // and the file the entry of the walk names opens.
  EXPECT_TRUE(OpenStatus(named).ok());
  WalkedEntry below = Walked("sub\\y.com");
  EXPECT_TRUE(OpenStatus(below).ok());
}

// The folder the user named may be typed in another case (a typed target
// is upper-cased): the real path of every entry below it continues the
// folder's real path all the same, at every depth.
TEST_F(Win32BackendTest, EntriesBelowAFolderNamedInAnotherCaseAreThemselves) {
  Write("Top.com", "1");
  Write("Sub\\Deeper\\Low.com", "2");
  const std::string upper = common::UpperAscii(folder_.path());
  ASSERT_NE(upper, folder_.path());
  for (const char* relative : {"Top.com", "Sub\\Deeper\\Low.com"}) {
    SCOPED_TRACE(relative);
    WalkedEntry entry = Walked(relative, upper);
    EXPECT_EQ(entry.name(), upper + "\\" + relative);
    EXPECT_TRUE(OpenStatus(entry).ok());
    EXPECT_TRUE(RemoveScanned(entry).ok());
    EXPECT_FALSE(Exists(relative));
  }
}

// Only what a listing delivered or the user named is reached: an entry
// made any other way names nothing, and a listed file is no directory.
TEST_F(Win32BackendTest, AnEntryIsWhatAListingOrTheUserGave) {
  Write("x.com", "x");
  WalkedEntry listedFile = Walked("x.com");
  std::optional<ScannedObject> scanned = Scan(listedFile);
  ASSERT_TRUE(scanned);
  WalkedEntry made;
  EntryAccess::Fill(&made, folder_.path() + "\\", "x.com", kAttrArchive, 1, '\0');

  Status status;
  EXPECT_EQ(tree_.ListEntries(made, "*", TreeListing::kFiles, &status), nullptr);
  EXPECT_EQ(status.code, ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(OpenStatus(made).code, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(tree_.RemoveScannedFile(made, &*scanned).code, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(tree_.ListEntries(listedFile, "*", TreeListing::kFiles, &status), nullptr);
  EXPECT_EQ(status.code, ERROR_DIRECTORY);
  scanned.reset();  // a file marked for deletion goes with its last handle
  EXPECT_TRUE(Exists("x.com"));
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
  EXPECT_EQ(tree_.DriveCategoryOf('C'), DriveCategory::kNtfs);
  EXPECT_NE(tree_.LogicalDrives() & (1u << ('C' - 'A')), 0u);
  char absent = 0;
  for (char letter = 'Z'; letter > 'C' && absent == 0; --letter) {
    if ((tree_.LogicalDrives() & (1u << (letter - 'A'))) == 0) absent = letter;
  }
  ASSERT_NE(absent, 0);
  EXPECT_EQ(tree_.DriveCategoryOf(absent), DriveCategory::kInvalid);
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
