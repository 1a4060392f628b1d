// The file half of a platform over the host's real files: directory search,
// files, walked entries and deletion through PosixFileSystem, with the POSIX
// separators, on top of `Base`, which supplies the rest. The POSIX backend
// (over Platform) and the test backend over real files (over
// ScriptedPlatform) share one file code this way and differ only in the rest.
#pragma once

#include <string>

#include "common/utf8_text.h"
#include "platform/platform.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_folder_entries.h"

namespace zorv::platform {

template <typename Base>
class HostFilesPlatform : public Base {
 public:
  void ShowName(std::string_view name, std::string* shown) const override {
    common::WithoutTerminalControls(name, shown);
  }
  std::string HostSpelling(std::string_view typed) override { return files_.HostSpelling(typed); }

  std::string_view Separators() const override { return "/\\:"; }
  char DirectorySeparator() const override { return '/'; }

  std::unique_ptr<DirSearch> FindFirst(std::string_view pattern, Status* status) override {
    return files_.FindFirst(pattern, status);
  }
  std::unique_ptr<EntrySearch> ListEntries(WalkedEntry& directory, std::string_view pattern,
                                           TreeListing listing, Status* status) override {
    return files_.ListEntries(directory, pattern, listing, status);
  }
  // Sharing modes have no host counterpart and are accepted without effect.
  std::unique_ptr<File> OpenExisting(std::string_view name, Access access, Share,
                                     Status* status) override {
    return files_.OpenExisting(name, access, status);
  }
  std::unique_ptr<File> Create(std::string_view name, Status* status) override {
    return files_.Create(name, status);
  }
  std::unique_ptr<File> CreateNew(std::string_view name, Status* status) override {
    return files_.CreateNew(name, status);
  }
  std::unique_ptr<File> OpenAppend(std::string_view name, Status* status) override {
    return files_.OpenAppend(name, status);
  }
  Status EnsureFile(std::string_view name, std::string_view contents) override {
    return files_.EnsureFile(name, contents);
  }
  std::unique_ptr<FolderLock> LockFolder(std::string_view name, int timeoutMs,
                                         Status* status) override {
    std::string host;
    if (Status s = files_.HostPath(name, &host); !s.ok()) {
      if (status != nullptr) *status = s;
      return nullptr;
    }
    return LockHostFolder(host, timeoutMs, status);
  }
  Status RemoveEntry(std::string_view name) override {
    std::string host;
    if (Status s = files_.HostPath(name, &host); !s.ok()) return s;
    return RemoveHostEntry(host);
  }
  std::unique_ptr<File> OpenEntry(WalkedEntry& file, Status* status) override {
    return files_.OpenEntry(file, status);
  }
  Status RemoveScannedFile(const WalkedEntry&, const ScannedObject* scanned) override {
    return files_.RemoveScannedFile(scanned);
  }

 protected:
  explicit HostFilesPlatform(std::string driveCRoot) : files_(std::move(driveCRoot)) {}

  PosixFileSystem files_;
};

}  // namespace zorv::platform
