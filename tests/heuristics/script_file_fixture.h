// A temporary folder with a test platform over it, for tests that run the
// script heuristics on real files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/testing/fault_platform.h"
#include "platform/testing/test_platform.h"
#include "test_support.h"

namespace zorv::heuristics {

class ScriptFileTest : public ::testing::Test {
 protected:
  ScriptFileTest() : platform_(dir_.path()), faults_(platform_) {}

  // Writes `content` to a fresh file and returns its full path.
  std::string WriteScript(std::string_view content, std::string_view extension = ".txt") {
    return dir_.Write("script" + std::to_string(++written_) + std::string(extension), content);
  }

  testing::TempFolder dir_;
  platform::TestPlatform platform_;
  platform::FaultPlatform faults_;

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
