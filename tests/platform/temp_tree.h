// A temporary folder that a test fills with files, folders, links, FIFOs and
// sockets, removed with everything in it at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "platform/platform.h"

namespace zorv::platform::testing {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  [[nodiscard]] const std::string& root() const { return root_; }
  // The host path of `relative` inside the tree.
  [[nodiscard]] std::string Path(std::string_view relative) const;

  void File(std::string_view relative, std::string_view content = "x", mode_t mode = 0644);
  void Dir(std::string_view relative);
  void Link(std::string_view relative, const std::string& target);
  void Fifo(std::string_view relative);
  void Socket(std::string_view relative);

  [[nodiscard]] bool Exists(std::string_view relative) const;  // without following links
  [[nodiscard]] std::string Read(std::string_view relative) const;
  [[nodiscard]] mode_t Mode(std::string_view relative) const;

 private:
  std::string root_;
};

// Every entry a search delivers, in order (none for nullptr).
std::vector<DirEntry> Collect(std::unique_ptr<DirSearch> search);
std::vector<std::string> Names(const std::vector<DirEntry>& entries);

}  // namespace zorv::platform::testing
