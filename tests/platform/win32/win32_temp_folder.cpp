/*
 * Makes a uniquely named folder, fills it and reads it back with direct Win32 calls. The
 * constructor settles the path to which the other methods join their relative names, and the
 * destructor removes the tree from the inside out. Failing to make the folder or a file fails the
 * running test instead of throwing.
 */
#include "win32_temp_folder.h"

#include <gtest/gtest.h>

namespace zorv::platform::testing {

namespace {

// Empties the folder before removing it, because RemoveDirectoryA takes only an empty one.
void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  const HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      // Following "." would recurse without end and ".." would climb out of the folder. The
      // continue still runs the loop's FindNextFileA condition.
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      // A directory that is a reparse point is not entered, so what it leads to keeps its
      // contents.
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
          (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        RemoveTree(path);
      } else {
        ::DeleteFileA(path.c_str());
      }
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
  }
  ::RemoveDirectoryA(folder.c_str());
}

}  // namespace

Win32TempFolder::Win32TempFolder() {
  char temp[MAX_PATH + 1];
  const DWORD length = ::GetTempPathA(sizeof temp, temp);
  EXPECT_GT(length, 0u);
  // GetTempPathA ends its path with a backslash, so none is added. The process id keeps test
  // programs running side by side apart.
  const std::string stem =
      std::string(temp, length) + "zorv-test-" + std::to_string(::GetCurrentProcessId()) + "-";
  // CreateDirectoryA fails on a name already taken, so making the folder is also the check: if
  // "-0" exists, "-1" is tried. Another error would repeat for each number, so it ends the loop.
  for (unsigned n = 0;; ++n) {
    path_ = stem + std::to_string(n);
    if (::CreateDirectoryA(path_.c_str(), nullptr)) break;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
      ADD_FAILURE() << "cannot make " << path_ << ": error " << ::GetLastError();
      break;
    }
  }
}

Win32TempFolder::~Win32TempFolder() { RemoveTree(path_); }

std::string Win32TempFolder::Path(std::string_view relative) const {
  return path_ + "\\" + std::string(relative);
}

void Win32TempFolder::AddFile(std::string_view relative, std::string_view contents,
                              DWORD attributes) {
  // For "a/b/c.txt" this makes "a/b" first; a name without a separator needs no folder.
  const std::size_t slash = relative.find_last_of("/\\");
  if (slash != std::string_view::npos) AddDirectory(relative.substr(0, slash));
  const std::string path = Path(relative);
  ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // an earlier one may be read-only
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path << ": error " << ::GetLastError();
  DWORD written = 0;
  EXPECT_TRUE(
      ::WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr));
  ::CloseHandle(file);
  // The attributes come last, after the contents are written and the handle is closed.
  EXPECT_TRUE(::SetFileAttributesA(path.c_str(), attributes)) << path;
}

void Win32TempFolder::AddDirectory(std::string_view relative) {
  // Makes the folders from the outside in: "a/b" gives "a", then "a/b" when no separator is left.
  // Results are ignored, since a folder may already exist.
  for (std::size_t end = 0; end != std::string_view::npos;) {
    end = relative.find_first_of("/\\", end + 1);
    ::CreateDirectoryA(Path(relative.substr(0, end)).c_str(), nullptr);
  }
}

std::string Win32TempFolder::Contents(std::string_view relative) const {
  // Sharing for writing lets a test read a file that another handle still has open for writing.
  const HANDLE file =
      ::CreateFileA(Path(relative).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "(missing)";
  std::string contents;
  char buffer[4096];
  DWORD got = 0;
  // At the end of the file ReadFile succeeds with zero bytes, which ends the loop.
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    contents.append(buffer, got);
  }
  ::CloseHandle(file);
  return contents;
}

}  // namespace zorv::platform::testing
