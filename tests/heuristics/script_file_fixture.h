// The memory backend with a fault wrapper over it, for tests that run the
// script heuristics on files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/platform.h"

#include "platform/memory/memory_platform.h"
#include "platform/testing/fault_platform.h"

namespace zorv::heuristics {

namespace memory_error = platform::memory_error;

class ScriptFileTest : public ::testing::Test {
 protected:
  // Makes a fresh file with `content` and returns its full name.
  std::string WriteScript(std::string_view content, std::string_view extension = ".txt") {
    const std::string name = "C:\\script" + std::to_string(++written_) + std::string(extension);
    platform_.AddFile(name, content);
    return name;
  }

  // Runs `read` over the script `name` opened through `platform` as a scan
  // opens it; "open failed" when it cannot be opened.
  template <typename Read>
  static std::string_view OpenAndRead(platform::Platform& platform, const std::string& name,
                                      Read read) {
    platform::Status status;
    auto named = platform::WalkedEntry::UserNamed(name);
    const auto file = platform.tree().OpenEntry(named, &status);
    if (file == nullptr) return "open failed";
    return read(*file);
  }

  platform::MemoryPlatform platform_;
  platform::FaultPlatform faults_{platform_};

 private:
  int written_ = 0;
};

// `text` followed by filler up to the end of its block of `blockSize` bytes,
// so that the next text starts a new block.
inline std::string FillBlock(std::string_view text, std::size_t blockSize) {
  std::string block(text);
  if (block.size() < blockSize) block.append(blockSize - block.size(), '.');
  return block;
}

}  // namespace zorv::heuristics
