// A scratch folder for fuzz targets that hand their input to code reading
// files: each input is written to one file in it through the test platform.
// The folder is removed when the target ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/testing/test_platform.h"

namespace zorv::fuzzing {

class FuzzFolder {
 public:
  FuzzFolder() {
    char pattern[] = "/tmp/zorv-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    folder_ = pattern;
    platform_ = std::make_unique<platform::TestPlatform>(folder_);
  }
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  FuzzFolder(const FuzzFolder&) = delete;
  FuzzFolder& operator=(const FuzzFolder&) = delete;

  [[nodiscard]] platform::Platform& platform() { return *platform_; }

  // Writes `content` to the file `name` in the folder and returns its path.
  std::string WriteInput(std::string_view name, std::string_view content) {
    const std::string path = folder_ + "/" + std::string(name);
    platform::Status status;
    auto file = platform_->Create(path, &status);
    if (!file || !file->Write(content.data(), content.size()).ok() || !file->Close().ok()) {
      std::abort();
    }
    return path;
  }

 private:
  std::string folder_;
  std::unique_ptr<platform::TestPlatform> platform_;
};

}  // namespace zorv::fuzzing
