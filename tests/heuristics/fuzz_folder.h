// A folder in memory for fuzz targets that hand their input to code reading
// files: each input becomes one file of the memory backend.
#pragma once

#include <string>
#include <string_view>

#include "platform/memory/memory_platform.h"

namespace zorv::fuzzing {

class FuzzFolder {
 public:
  [[nodiscard]] platform::Platform& platform() { return platform_; }

  // Makes (or replaces) the file `name` with `content` and returns its path.
  std::string WriteInput(std::string_view name, std::string_view content) {
    const std::string path = "C:\\" + std::string(name);
    platform_.AddFile(path, content);
    return path;
  }

 private:
  platform::MemoryPlatform platform_;
};

}  // namespace zorv::fuzzing
