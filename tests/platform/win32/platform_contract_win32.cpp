// The contract's cases on the real Win32 backend: its files and tree over
// a fresh folder of the temporary directory, which stands for drive C:
// (the system is given every name that starts with "C:" with that folder
// in place of the drive; a walk's entries keep the names the contract
// gave).
#include <windows.h>

#include <string>

#include "platform/testing/scripted_platform.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_tree.h"
#include "../platform_contract.h"
#include "win32_temp_folder.h"

namespace zorv::platform::contract {
namespace {

// The Win32 backend's files and tree with drive C: moved to `root`; the
// process and the console scripted (the contract asks only about files).
class RootedWin32Platform : public ScriptedPlatform {
 public:
  explicit RootedWin32Platform(const std::string& root) : files_(root), tree_(root) {}

  Files& files() override { return files_; }
  Tree& tree() override { return tree_; }

 private:
  Win32Files files_;
  Win32Tree tree_;
};

class HostScratch : public Scratch {
 public:
  [[nodiscard]] Backend backend() const override { return Backend::kHostWin32; }
  Platform& platform() override { return platform_; }
  void AddFile(std::string_view relative, std::string_view contents,
               std::uint32_t attributes) override {
    folder_.AddFile(relative, contents, attributes);
  }
  void AddDirectory(std::string_view relative) override { folder_.AddDirectory(relative); }
  void SetSize(std::string_view relative, std::uint64_t size) override {
    const HANDLE file = ::CreateFileA(Path(relative).c_str(), GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    EXPECT_TRUE(::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file));
    ::CloseHandle(file);
  }
  bool Exists(std::string_view relative) override {
    return ::GetFileAttributesA(Path(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  std::string Contents(std::string_view relative) override { return folder_.Contents(relative); }
  // Nothing limits a file's size from inside a Win32 process.
  bool LimitFileSize(std::uint64_t) override { return false; }

 private:
  std::string Path(std::string_view relative) const {
    return folder_.path() + "\\" + std::string(relative);
  }

  // The folder must stay declared before the platform, whose initializer reads its path.
  // Destruction runs the other way, so the platform is gone before the folder is removed.
  testing::Win32TempFolder folder_;
  RootedWin32Platform platform_{folder_.path()};
};

const BackendUnderTest kHostBackends[] = {
    {"HostWin32", [] { return std::unique_ptr<Scratch>(new HostScratch); }},
};

// Pairs the one backend with each contract case, and ContractCaseName gives each pair its test
// name.
INSTANTIATE_TEST_SUITE_P(Host, PlatformContractTest,
                         ::testing::Combine(::testing::ValuesIn(kHostBackends),
                                            ::testing::ValuesIn(ContractCases())),
                         ContractCaseName);

}  // namespace
}  // namespace zorv::platform::contract
