// What is not a regular file never stops or misleads the walk: FIFOs,
// sockets, link loops and links out of the tree are passed over, also when
// deletion is on, and nothing outside the tree is touched. Pseudo file
// systems deliver no entries.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "e2e_fixture.h"

namespace zorv::e2e {
namespace {

namespace fs = std::filesystem;

using SpecialFilesTest = ScannerRun;

void MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

TEST_F(SpecialFilesTest, WalkFinishesAndLeavesEverythingOutsideTheTree) {
  zorv::testing::TempFolder outside;
  outside.Write("victim.vbs", kSuspiciousVbs);
  outside.Write("folder/victim.vbs", kSuspiciousVbs);

  dir.Write("tree/odd.vbs", kSuspiciousVbs);
  ASSERT_EQ(::mkfifo((dir / "tree/pipe").c_str(), 0644), 0);
  MakeSocket(dir / "tree/sock");
  fs::create_directory_symlink(dir / "tree", dir / "tree/loop");
  fs::create_directory_symlink(outside / "folder", dir / "tree/out");
  fs::create_symlink(outside / "victim.vbs", dir / "tree/out.vbs");

  const auto result = Scan({dir / "tree", "/e", "/ds"});
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(Holds(result.out, "Scanned files        : 1\n")) << result.out;
  EXPECT_TRUE(Holds(result.out, "Suspicious files     : 1\n"));
  EXPECT_FALSE(dir.Exists("tree/odd.vbs"));
  EXPECT_EQ(outside.Read("victim.vbs"), kSuspiciousVbs);
  EXPECT_EQ(outside.Read("folder/victim.vbs"), kSuspiciousVbs);
  EXPECT_TRUE(fs::is_fifo(dir / "tree/pipe"));
  EXPECT_TRUE(fs::is_socket(dir / "tree/sock"));
  EXPECT_TRUE(fs::is_symlink(dir / "tree/loop"));
}

TEST_F(SpecialFilesTest, ProcDeliversNoEntries) {
  const auto result = Scan({"/proc"});
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(Holds(result.out, "Scanned files        : 0\n")) << result.out;
  EXPECT_FALSE(Holds(result.out, "I/O"));
}

}  // namespace
}  // namespace zorv::e2e
