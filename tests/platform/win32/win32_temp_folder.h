// A fresh folder in the temporary directory for tests of the Win32
// backend, filled through the system's own calls and removed with all it
// holds (read-only entries too).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace zorv::platform::testing {

class Win32TempFolder {
 public:
  Win32TempFolder();
  ~Win32TempFolder();
  Win32TempFolder(const Win32TempFolder&) = delete;
  Win32TempFolder& operator=(const Win32TempFolder&) = delete;

  [[nodiscard]] const std::string& path() const { return path_; }

  // `relative` names use "\\" or "/"; folders on the way are made.
  void AddFile(std::string_view relative, std::string_view contents, DWORD attributes);
  void AddDirectory(std::string_view relative);
  // The file's bytes, or "(missing)".
  [[nodiscard]] std::string Contents(std::string_view relative) const;

 private:
  [[nodiscard]] std::string Path(std::string_view relative) const;

  std::string path_;
};

}  // namespace zorv::platform::testing
