// The contract's cases on the real Win32 backend: its file code over a
// fresh folder of the temporary directory, which stands for drive C:
// (names that start with "C:" are given to the backend with that folder in
// place of the drive; a walk's entries keep the names the contract gave,
// and the system is given each with the folder in place).
#include <windows.h>

#include <string>

#include "platform/testing/scripted_platform.h"
#include "platform/win32/win32_file_system.h"
#include "../platform_contract.h"
#include "win32_temp_folder.h"

namespace zorv::platform::contract {
namespace {

// The Win32 backend's files with drive C: moved to `root`; the rest
// scripted, names shown and typed targets kept as they are (the contract
// asks only about files).
class RootedWin32Platform : public ScriptedPlatform {
 public:
  explicit RootedWin32Platform(std::string root) : root_(std::move(root)) {}

  std::string_view Separators() const override { return "\\:/"; }
  char DirectorySeparator() const override { return '\\'; }
  void ShowName(std::string_view name, std::string* shown) const override { shown->assign(name); }
  std::string HostSpelling(std::string_view typed) override { return std::string(typed); }

  std::unique_ptr<DirSearch> FindFirst(std::string_view pattern, Status* status) override {
    return files_.FindFirst(Rooted(pattern), status);
  }
  std::unique_ptr<EntrySearch> ListEntries(WalkedEntry& directory, std::string_view pattern,
                                           TreeListing listing, Status* status) override {
    return files_.ListEntries(Rooted(directory.name()), directory, pattern, listing, status);
  }
  std::unique_ptr<File> OpenExisting(std::string_view name, Access access, Share share,
                                     Status* status) override {
    return files_.OpenExisting(Rooted(name), access, share, status);
  }
  std::unique_ptr<File> Create(std::string_view name, Status* status) override {
    return files_.Create(Rooted(name), status);
  }
  std::unique_ptr<File> CreateNew(std::string_view name, Status* status) override {
    return files_.CreateNew(Rooted(name), status);
  }
  std::unique_ptr<File> OpenAppend(std::string_view name, Status* status) override {
    return files_.OpenAppend(Rooted(name), status);
  }
  Status EnsureFile(std::string_view name, std::string_view contents) override {
    return files_.EnsureFile(Rooted(name), contents);
  }
  std::unique_ptr<File> OpenEntry(WalkedEntry& file, Status* status) override {
    return files_.OpenEntry(Rooted(file.name()), file, status);
  }
  Status RemoveScannedFile(const WalkedEntry& file, const ScannedObject* scanned) override {
    return files_.RemoveScannedFile(Rooted(file.name()), file, scanned);
  }
  std::unique_ptr<FolderLock> LockFolder(std::string_view name, int timeoutMs,
                                         Status* status) override {
    return files_.LockFolder(Rooted(name), timeoutMs, status);
  }
  Status RemoveEntry(std::string_view name) override { return files_.RemoveEntry(Rooted(name)); }

 private:
  static bool OnDriveC(std::string_view name) {
    return name.size() >= 2 && (name[0] == 'C' || name[0] == 'c') && name[1] == ':';
  }
  std::string Rooted(std::string_view name) const {
    return OnDriveC(name) ? root_ + std::string(name.substr(2)) : std::string(name);
  }

  std::string root_;
  Win32FileSystem files_;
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

  testing::Win32TempFolder folder_;
  RootedWin32Platform platform_{folder_.path()};
};

const BackendUnderTest kHostBackends[] = {
    {"HostWin32", [] { return std::unique_ptr<Scratch>(new HostScratch); }},
};

INSTANTIATE_TEST_SUITE_P(Host, PlatformContractTest,
                         ::testing::Combine(::testing::ValuesIn(kHostBackends),
                                            ::testing::ValuesIn(ContractCases())),
                         ContractCaseName);

}  // namespace
}  // namespace zorv::platform::contract
