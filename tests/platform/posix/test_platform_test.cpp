// TestPlatform: the scripted half (tested in scripted_platform_test.cpp)
// over the real files of a folder that stands for drive C:.
#include "platform/testing/test_platform.h"

#include <gtest/gtest.h>

#include "../platform_reading.h"
#include "temp_tree.h"

namespace zorv::platform {
namespace {

using testing::Collect;
using testing::Names;
using testing::ReadAll;
using testing::TempTree;

// Runs a platform whose drive C: is a temporary folder of real files. Names typed in another case
// reach those files, and an entry is opened, scanned and then deleted through the same walked
// entry. The arguments set on the platform also steer its file lookups, which shows when two
// folders differ only in case.
TEST(TestPlatform, WorksOnRealFilesUnderDriveC) {
  TempTree tree;
  tree.MakeDir("Work");
  tree.File("Work/Love.vbs", "x");
  TestPlatform p(tree.path());
  p.SetArguments({"C:\\ZORVCL.EXE", "c:\\work"});
  EXPECT_EQ(Names(Collect(p.files().FindFirst("C:\\WORK\\*.*", nullptr))),
            (std::vector<std::string>{".", "..", "Love.vbs"}));
  Status status;
  EXPECT_NE(p.files().OpenExisting("C:\\WORK\\Love.vbs", Access::kRead, Share::kReadWrite, &status), nullptr);
  auto named = WalkedEntry::UserNamed("C:\\WORK\\Love.vbs");
  auto file = p.tree().OpenEntry(named, &status);
  ASSERT_NE(file, nullptr);
  const std::optional<ScannedObject> scanned = file->Scanned();
  ASSERT_TRUE(scanned);
  // Deletion takes what the open recorded about the file, so the entry has to be opened first.
  EXPECT_TRUE(p.tree().RemoveScannedFile(named, &*scanned).ok());
  EXPECT_FALSE(tree.Exists("Work/Love.vbs"));
  EXPECT_EQ(p.tree().Separators(), "/\\:");
  EXPECT_EQ(p.tree().DirectorySeparator(), '/');
}

TEST(TestPlatform, HandsTheTypedArgumentsToItsFileCode) {
  TempTree tree;
  tree.MakeDir("samples");
  tree.MakeDir("SAMPLES");
  tree.File("samples/which", "lower");
  tree.File("SAMPLES/which", "upper");
  TestPlatform p(tree.path());
  EXPECT_EQ(ReadAll(p, "C:\\SAMPLES\\which"), "upper");
  // The same name read "upper" before this call; the typed spelling c:\samples now picks the
  // lower-case folder.
  p.SetArguments({"C:\\ZORVCL.EXE", "c:\\samples"});
  EXPECT_EQ(ReadAll(p, "C:\\SAMPLES\\which"), "lower");
}

}  // namespace
}  // namespace zorv::platform
