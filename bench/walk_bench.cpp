// The walk of a tree of 100,000 small files with a scan that finds nothing,
// against merely listing the same tree through the platform: the walk's own
// work (names, file set, progress line, counters) should cost little.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/run_scanner.h"
#include "app/walk.h"
#include "platform/testing/test_platform.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDirectories = 100;
constexpr int kFilesPerDirectory = 1000;

// A tree of kDirectories folders of kFilesPerDirectory 16-byte files, made
// once for the whole benchmark run and removed at its end.
class BenchTree {
 public:
  BenchTree() {
    std::string pattern = (fs::temp_directory_path() / "zorv-walk-bench-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    for (int d = 0; d < kDirectories; ++d) {
      const fs::path folder = fs::path(root_) / ("dir" + std::to_string(d));
      fs::create_directory(folder);
      for (int f = 0; f < kFilesPerDirectory; ++f) {
        std::ofstream(folder / ("file" + std::to_string(f) + ".com")) << "0123456789abcdef";
      }
    }
  }
  ~BenchTree() { fs::remove_all(root_); }
  [[nodiscard]] const std::string& root() const { return root_; }

 private:
  std::string root_;
};

const BenchTree& Tree() {
  static const BenchTree tree;
  return tree;
}

// The test platform with a console that keeps nothing, so that a long walk
// measures the walk and not the growth of a captured transcript.
class QuietPlatform : public zorv::platform::TestPlatform {
 public:
  QuietPlatform() : TestPlatform("/") {}
  void SetTextColor(int) override {}
  void Write(std::string_view) override {}
  void EndLine() override {}
  void ClearToEndOfLine() override {}
};

class EmptyScan : public zorv::app::FileScanner {
 public:
  zorv::engine::ScanOutcome ScanFile(zorv::app::RunContext&, const zorv::walk::OpenedFile&) override {
    return {};
  }
};

void BM_WalkWithEmptyScan(benchmark::State& state) {
  const std::string root = Tree().root();
  QuietPlatform platform;
  EmptyScan scan;
  std::int64_t files = 0;
  for (auto _ : state) {
    zorv::app::RunContext run(platform);
    run.scanner = &scan;
    zorv::app::InitRun(run);
    zorv::app::WalkPath(run, root);
    files += run.stats.filesScanned;
  }
  state.SetItemsProcessed(files);
}

// Lists every directory of the tree `passes` times, counting its files on
// the first pass and entering its subdirectories on the last. With two
// passes it lists what the walk lists.
std::int64_t ListTree(zorv::platform::Platform& platform, const std::string& directory,
                      int passes) {
  std::int64_t files = 0;
  zorv::platform::DirEntry entry;
  for (int pass = 1; pass <= passes; ++pass) {
    auto search = platform.files().FindFirst(directory + "/*.*");
    while (search && search->Next(&entry)) {
      const bool isDirectory = (entry.attributes & zorv::platform::kAttrDirectory) != 0;
      if (!isDirectory && pass == 1) ++files;
      if (isDirectory && pass == passes && !entry.name.starts_with('.')) {
        files += ListTree(platform, directory + "/" + entry.name, passes);
      }
    }
  }
  return files;
}

void BM_ListTree(benchmark::State& state) {
  const std::string root = Tree().root();
  QuietPlatform platform;
  std::int64_t files = 0;
  for (auto _ : state) files += ListTree(platform, root, static_cast<int>(state.range(0)));
  state.SetItemsProcessed(files);
}

BENCHMARK(BM_WalkWithEmptyScan)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListTree)->ArgName("passes")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
