// The file half of a platform over the host's real files: directory search,
// files, attributes and deletion through PosixFileSystem, with the POSIX
// separators. The POSIX backend and the test backend both derive from it, so
// they share one file code and differ only in the scripted rest.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/posix/posix_file_system.h"

namespace zorv::platform {

class HostFilesPlatform : public Platform {
 public:
  std::string_view Separators() const override { return "/\\:"; }
  char DirectorySeparator() const override { return '/'; }

  std::unique_ptr<DirSearch> FindFirst(std::string_view pattern, Status* status) override {
    return files_.FindFirst(pattern, status);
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
  Status SetAttributes(std::string_view name, std::uint32_t attributes) override {
    return files_.SetAttributes(name, attributes);
  }
  Status SetAttributesInTree(std::string_view name, std::uint32_t attributes,
                             std::size_t trustedPrefix) override {
    return files_.SetAttributesInTree(name, attributes, trustedPrefix);
  }
  Status RemoveFile(std::string_view name, std::size_t trustedPrefix) override {
    return files_.RemoveFile(name, trustedPrefix);
  }

 protected:
  explicit HostFilesPlatform(std::string driveCRoot) : files_(std::move(driveCRoot)) {}

  PosixFileSystem files_;
};

}  // namespace zorv::platform
