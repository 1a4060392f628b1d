// A temporary folder (the shared TempFolder) that a test also fills with
// links, FIFOs, sockets and files of a chosen mode.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "platform/platform.h"
#include "test_support.h"

namespace zorv::platform::testing {

class TempTree : public zorv::testing::TempFolder {
 public:
  void File(std::string_view relative, std::string_view content = "x", mode_t mode = 0644) const;
  void Link(std::string_view relative, const std::string& target) const;
  void Fifo(std::string_view relative) const;
  void Socket(std::string_view relative) const;
  // The permission bits, without following a link.
  [[nodiscard]] mode_t Mode(std::string_view relative) const;
};

}  // namespace zorv::platform::testing
