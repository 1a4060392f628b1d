// The walk of a deep tree on the Win32 backend against a shallower tree of
// the same files, and against a plain walk of each tree with the system's
// own calls. A check the backend makes at every open should cost the same
// at any depth: the 120-level walk should stay near the 60-level one and
// near the plain walk.
//
//   win32_walk_depth [FOLDER] [RUNS]
//
// FOLDER (default C:\zb, removed and made again) must be short: the
// deepest names must stay below MAX_PATH, as the scanner's names do. Each
// tree holds kFiles files of 16 bytes, spread evenly over its levels; one
// directory "d" leads from each level to the next. Each walk of each tree
// runs RUNS times in a row (default 7); the median is shown.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/run_scanner.h"
#include "app/walk.h"
#include "platform/testing/scripted_platform.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_tree.h"

namespace {

constexpr int kFiles = 480;
constexpr int kDepths[] = {60, 120};

// The scripted process and console with the host's files and tree, drive
// C: left as it is.
class HostTreePlatform : public zorv::platform::ScriptedPlatform {
 public:
  zorv::platform::Files& files() override { return files_; }
  zorv::platform::Tree& tree() override { return tree_; }

 private:
  zorv::platform::Win32Files files_;
  zorv::platform::Win32Tree tree_;
};

class EmptyScan : public zorv::app::FileScanner {
 public:
  zorv::engine::ScanOutcome ScanFile(zorv::app::RunContext&,
                                     const zorv::walk::OpenedFile&) override {
    return {};
  }
};

bool MakeFile(const std::string& name) {
  const HANDLE file =
      ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_ARCHIVE,
                    nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = ::WriteFile(file, "0123456789abcdef", 16, &written, nullptr) && written == 16;
  ::CloseHandle(file);
  return ok;
}

// Makes the tree of `depth` levels at `root`; false when the system refused.
bool MakeTree(const std::string& root, int depth) {
  std::string level = root;
  int made = 0;
  for (int d = 0; d < depth; ++d) {
    if (!::CreateDirectoryA(level.c_str(), nullptr)) return false;
    const int here = (kFiles - made) / (depth - d);
    for (int f = 0; f < here; ++f, ++made) {
      if (!MakeFile(level + "\\f" + std::to_string(f) + ".com")) return false;
    }
    level += "\\d";
  }
  return true;
}

// The plain walk of the tree at `folder` (wide, for the plain calls):
// FindFirstFileExW over every directory, `onFile` given each file's name.
// With `remove`, each directory is removed once walked (`onFile` then
// removes the files). Returns the files found.
int PlainWalk(const std::wstring& folder, const std::function<void(const std::wstring&)>& onFile,
              bool remove) {
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoStandard, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  int files = 0;
  std::vector<std::wstring> directories;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        if (name != L"." && name != L"..") directories.push_back(folder + L"\\" + name);
        continue;
      }
      ++files;
      onFile(folder + L"\\" + name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  for (const std::wstring& directory : directories) files += PlainWalk(directory, onFile, remove);
  if (remove) ::RemoveDirectoryW(folder.c_str());
  return files;
}

void RemoveTree(const std::wstring& folder) {
  PlainWalk(folder, [](const std::wstring& file) { ::DeleteFileW(file.c_str()); }, true);
}

void OpenAndClose(const std::wstring& file) {
  const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
}

// The scanner's walk of `root` through the Win32 backend, every file
// opened and given to a scan that reads nothing. Returns the files scanned.
int BackendWalk(const std::string& root) {
  HostTreePlatform platform;
  EmptyScan scan;
  zorv::app::RunContext run(platform);
  run.scanner = &scan;
  zorv::app::InitRun(run);
  zorv::app::WalkPath(run, root);
  return run.stats.filesScanned;
}

double Seconds() {
  LARGE_INTEGER now, frequency;
  ::QueryPerformanceCounter(&now);
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Walk {
  const char* kind;
  std::function<int(const std::string& root)> run;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "C:\\zb";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  const std::wstring wideFolder(folder.begin(), folder.end());
  RemoveTree(wideFolder);
  if (!::CreateDirectoryA(folder.c_str(), nullptr)) {
    std::fprintf(stderr, "cannot make %s: error %lu\n", folder.c_str(), ::GetLastError());
    return 1;
  }
  std::vector<std::string> roots;
  for (const int depth : kDepths) {
    roots.push_back(folder + "\\" + std::to_string(depth));
    if (!MakeTree(roots.back(), depth)) {
      std::fprintf(stderr, "cannot make the tree of %d levels: error %lu\n", depth,
                   ::GetLastError());
      return 1;
    }
  }

  const Walk walks[] = {
      {"backend walk", BackendWalk},
      {"plain walk, files opened",
       [](const std::string& root) {
         return PlainWalk({root.begin(), root.end()}, OpenAndClose, false);
       }},
      {"plain walk, listing only",
       [](const std::string& root) {
         return PlainWalk({root.begin(), root.end()}, [](const std::wstring&) {}, false);
       }},
  };
  std::printf("%d files a tree, median of %d runs, milliseconds\n\n", kFiles, runs);
  std::printf("| walk | %d levels | %d levels | ratio |\n| --- | --- | --- | --- |\n", kDepths[0],
              kDepths[1]);
  int failed = 0;
  for (const Walk& walk : walks) {
    double medians[2];
    for (std::size_t tree = 0; tree < roots.size(); ++tree) {
      std::vector<double> times;
      for (int r = 0; r < runs; ++r) {
        const double start = Seconds();
        const int files = walk.run(roots[tree]);
        times.push_back(Seconds() - start);
        if (files != kFiles) {
          std::fprintf(stderr, "%s of %s found %d files\n", walk.kind, roots[tree].c_str(), files);
          failed = 1;
        }
      }
      medians[tree] = Median(times) * 1000.0;
    }
    std::printf("| %s | %.1f | %.1f | %.2f |\n", walk.kind, medians[0], medians[1],
                medians[1] / medians[0]);
  }
  RemoveTree(wideFolder);
  return failed;
}
