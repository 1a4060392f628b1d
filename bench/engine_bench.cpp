// Files per second through the scan engine (classification, the pass over
// the base, the heuristics) for a tree of 100,000 mixed files: with a small
// base of 16 records and with a base of 100,000 records, both built in
// memory. Every file is read from disk; after the first pass the system's
// cache holds the tree, so the figures are for cached files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../tests/engine/file_images.h"
#include "../tests/engine/record_builder.h"
#include "engine/scan_engine.h"
#include "platform/testing/test_platform.h"

namespace {

namespace fs = std::filesystem;
using zorv::engine::testing::Patterned;

constexpr int kDirectories = 100;
constexpr int kFilesPerDirectory = 1000;

// One kind of file in the tree: its name's extension and its content.
struct FileType {
  std::string_view extension;
  std::string content;
};

std::string PeFile(std::size_t size) {
  zorv::engine::testing::PeLayout layout;
  layout.size = size;
  layout.entryPoint = 0x1010;
  layout.sections = {{0x2000, 0x1000, 0x400}, {0x1000, 0x3000, 0x2400}};
  return zorv::engine::testing::PeImage(layout);
}

std::string Script(std::string_view line, std::size_t size) {
  std::string text;
  while (text.size() < size) text += line;
  return text;
}

// The mix: texts and documents, scripts of each kind, DOS and PE programs,
// large data files, images and the odd infected file.
std::vector<FileType> FileTypes() {
  std::string gif = Patterned(3000, 4);
  gif.replace(0, 6, "GIF89a");
  return {
      {".txt", Patterned(1200, 1)},
      {".doc", Patterned(24000, 2)},
      {".vbs", Script("Dim counter\r\nWScript.Echo \"value\" & counter\r\n", 2500)},
      {".bat", Script("@echo off\r\ncopy a.txt b.txt\r\nif exist b.txt echo ok\r\n", 700)},
      {".ini", Script("[Settings]\r\nPath=c:\\games\\data\r\nLevel=3\r\n", 900)},
      {".exe", zorv::engine::testing::DosImage(6000, 0x10, 0, 32)},
      {".exe", PeFile(16000)},
      {".dll", PeFile(40000)},
      {".gif", gif},
      {".com", Patterned(3000, 9)},  // the one the small base's first record matches
  };
}

// kDirectories folders of kFilesPerDirectory files cycling through the
// file types, made once for the whole benchmark run and removed at its end.
class BenchTree {
 public:
  BenchTree() : types_(FileTypes()) {
    std::string pattern = (fs::temp_directory_path() / "zorv-engine-bench-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    for (int d = 0; d < kDirectories; ++d) {
      const fs::path folder = fs::path(root_) / ("dir" + std::to_string(d));
      fs::create_directory(folder);
      for (int f = 0; f < kFilesPerDirectory; ++f) {
        // One file in a hundred is of the infected type.
        const std::size_t type = f % 100 == 99 ? types_.size() - 1 : f % (types_.size() - 1);
        const std::string path =
            (folder / ("file" + std::to_string(f))).string() + std::string(types_[type].extension);
        std::ofstream(path, std::ios::binary) << types_[type].content;
        paths_.push_back(path);
      }
    }
  }
  ~BenchTree() { fs::remove_all(root_); }
  [[nodiscard]] const std::vector<std::string>& paths() const { return paths_; }
  [[nodiscard]] const std::vector<FileType>& types() const { return types_; }
  // The part of every path a walk of the tree's root trusts: the root and
  // the separator the walk appends.
  [[nodiscard]] std::size_t trustedPrefix() const { return root_.size() + 1; }

 private:
  std::vector<FileType> types_;
  std::string root_;
  std::vector<std::string> paths_;
};

const BenchTree& Tree() {
  static const BenchTree tree;
  return tree;
}

// `count` records: the first matches the infected type, the rest are spread
// over every kind with regions and check values that match nothing in the tree.
zorv::base::VirusBase MakeBase(std::size_t count) {
  zorv::base::VirusBase base;
  static zorv::engine::Sample infected;
  infected = zorv::engine::testing::SampleOf(Tree().types().back().content);
  using zorv::base::SampleSelector;
  using zorv::engine::FileKind;
  zorv::engine::testing::AppendRecord(
      base, zorv::engine::testing::RecordMatching(infected, FileKind::Plain, SampleSelector::kStart,
                                                  100, 40, 2000, 16, "Bench.Virus"));
  std::mt19937 rng(7);
  const FileKind kinds[] = {FileKind::Plain,       FileKind::DosExecutable, FileKind::PeExecutable,
                            FileKind::BatchScript, FileKind::VbsScript,     FileKind::IniScript,
                            FileKind::Data};
  const SampleSelector selectors[] = {SampleSelector::kStart, SampleSelector::kEntry,
                                      SampleSelector::kTail, SampleSelector::kTail};
  for (std::size_t i = 1; i < count; ++i) {
    zorv::base::VirusRecord r;
    r.kind = zorv::engine::KindByte(kinds[i % std::size(kinds)]);
    r.name = "Bench.Other";
    r.sample1 = r.sample2 = zorv::base::SelectorByte(selectors[i % std::size(selectors)]);
    r.offset1 = static_cast<std::uint16_t>(rng() % 9000);
    r.length1 = static_cast<std::uint16_t>(16 + rng() % 200);
    r.check1 = rng() | 1;
    for (std::size_t k = 1; k < r.leadBytes.size(); ++k) r.leadBytes[k] = static_cast<std::uint8_t>(rng());
    r.offset2 = static_cast<std::uint16_t>(rng() % 9000);
    r.length2 = static_cast<std::uint16_t>(1 + rng() % 500);
    r.check2 = rng() | 1;
    zorv::engine::testing::AppendRecord(base, r);
  }
  return base;
}

void ScanTree(benchmark::State& state) {
  const BenchTree& tree = Tree();
  const auto recordCount = static_cast<std::int32_t>(state.range(0));
  zorv::base::VirusBase base = MakeBase(static_cast<std::size_t>(recordCount));
  zorv::platform::TestPlatform platform("/");
  zorv::engine::ScanEngine engine(platform);
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const std::string& path : tree.paths()) {
      found += !zorv::engine::ScanFile(engine, base, recordCount, {path, tree.trustedPrefix()}, {})
                    .empty();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tree.paths().size()));
  state.counters["verdicts"] = static_cast<double>(found);
}

BENCHMARK(ScanTree)->Arg(16)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
