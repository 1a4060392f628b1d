// The outcome of one file over real files: deletion never follows a link
// below the part of the name the user gave.
#include "app/file_outcome.h"

#include <filesystem>

#include "host_files_fixture.h"

namespace zorv::app::testing {
namespace {

using HandleFileTest = HostFilesTest;

TEST_F(HandleFileTest, DeletionNeverFollowsALinkBelowTheTarget) {
  zorv::testing::TempFolder outside;
  const std::string victim = outside.Write("victim.com", "keep");
  dir.MakeDir("tree");
  std::filesystem::create_directory_symlink(outside.path(), dir / "tree/link");
  scanner.Give("victim.com", Infected("Bad"));
  HandleFile(run, dir / "tree/link/victim.com", (dir / "tree/").size());
  EXPECT_TRUE(std::filesystem::exists(victim));
  EXPECT_TRUE(platform.text().ends_with(" : delete I/O error \n"));
}

}  // namespace
}  // namespace zorv::app::testing
