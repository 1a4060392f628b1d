// Files per second through the scan engine (classification, signature
// matching, the heuristics) for a tree of 100,000 mixed files, with bases
// built in memory: a small one of 16 records, and 100,000 and 1,000,000
// records whose places in the files are concentrated or spread over every
// offset; each matched through the base's index and, side by side, through
// the plain loop over the records of the file's kind. Then matching alone,
// without reading files, and the time and memory of building the index. Every file is read from disk; after the
// first pass the system's cache holds the tree, so the figures are for
// cached files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "file_images.h"
#include "record_builder.h"
#include "engine/base_index.h"
#include "engine/classify_file.h"
#include "engine/match_record.h"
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
    ::sync();  // the first pass should not share the disk with the write-back of the tree
  }
  ~BenchTree() { fs::remove_all(root_); }
  [[nodiscard]] const std::vector<std::string>& paths() const { return paths_; }
  [[nodiscard]] const std::vector<FileType>& types() const { return types_; }

 private:
  std::vector<FileType> types_;
  std::string root_;
  std::vector<std::string> paths_;
};

const BenchTree& Tree() {
  static const BenchTree tree;
  return tree;
}

// The shapes of generated bases.
enum class Shape {
  kSmall,         // 16 records at random places
  kConcentrated,  // every kind's records at 300 (sample, offset) places, as bases of real programs are
  kUniform,       // records at every offset of every sample alike: the worst case for the index
};

constexpr std::size_t kConcentratedPlaces = 300;

// `count` records: the first matches the infected type, the rest have random
// lead bytes and check values of real last bytes, mixed kinds and distinct
// names, and match nothing in the tree.
zorv::base::VirusBase MakeBase(std::size_t count, Shape shape) {
  using zorv::base::SampleSelector;
  using zorv::engine::kSampleSize;
  zorv::base::VirusBase base;
  static zorv::engine::Sample infected;
  infected = zorv::engine::testing::SampleOf(Tree().types().back().content);
  zorv::engine::testing::AppendRecord(
      base, zorv::engine::testing::RecordMatching(infected, zorv::engine::FileKind::Plain,
                                                  SampleSelector::kStart, 100, 40, 2000, 16,
                                                  "Bench.Virus"));
  std::mt19937 rng(7);
  auto below = [&rng](std::size_t bound) { return static_cast<std::uint16_t>(rng() % bound); };
  auto checkValue = [&rng] { return zorv::engine::testing::ReferenceCheckValue(1 + rng() % 255); };
  struct Place {
    std::uint8_t sample;
    std::uint16_t offset;
  };
  std::vector<Place> places(std::size(zorv::engine::kFileKinds) * kConcentratedPlaces);
  for (Place& place : places) {
    place = {zorv::base::SelectorByte(zorv::base::kSampleSelectors[below(3)]), below(9000)};
  }
  std::vector<std::uint8_t> records;
  records.reserve((count - 1) * zorv::base::kRecordSize);
  for (std::size_t i = 1; i < count; ++i) {
    const std::size_t kind = i % std::size(zorv::engine::kFileKinds);
    zorv::base::VirusRecord r;
    r.kind = zorv::engine::KindByte(zorv::engine::kFileKinds[kind]);
    r.name = std::string_view("Bench.Other." + std::to_string(i));
    if (shape == Shape::kConcentrated) {
      const Place& place = places[kind * kConcentratedPlaces + below(kConcentratedPlaces)];
      r.sample1 = place.sample;
      r.offset1 = place.offset;
    } else {
      r.sample1 = zorv::base::SelectorByte(zorv::base::kSampleSelectors[below(3)]);
      r.offset1 = below(kSampleSize);
    }
    r.length1 = std::min<std::uint16_t>(static_cast<std::uint16_t>(20 + below(180)),
                                        static_cast<std::uint16_t>(kSampleSize - r.offset1));
    r.check1 = checkValue();
    for (std::size_t k = 1; k <= std::min<std::size_t>(r.length1, 20); ++k) {
      r.leadBytes[k] = static_cast<std::uint8_t>(rng());
    }
    r.sample2 = r.sample1;
    r.length2 = static_cast<std::uint16_t>(1 + below(500));
    r.offset2 = below(kSampleSize - r.length2 + 1);
    r.check2 = checkValue();
    const zorv::base::RecordBytes bytes = r.Encode();
    records.insert(records.end(), bytes.begin(), bytes.end());
  }
  base.Append(records.data(), records.size());
  return base;
}

// The pass over the base of earlier versions, as the reference the index is
// measured against: a copy of the base's records grouped by kind, every
// record of the file's kind decoded and matched in base order.
class RecordLoop {
 public:
  explicit RecordLoop(const zorv::base::VirusBase& base) {
    for (std::size_t at = 0; at + zorv::base::kRecordSize <= base.size();
         at += zorv::base::kRecordSize) {
      const std::uint8_t* record = base.data() + at;
      std::vector<std::uint8_t>& group = byKind_[record[zorv::base::record_layout::kKind.offset]];
      group.insert(group.end(), record, record + zorv::base::kRecordSize);
    }
  }
  zorv::engine::ScanResult Match(zorv::engine::FileKind kind,
                                 const zorv::engine::SampleBuffers& samples) const {
    const std::vector<std::uint8_t>& group = byKind_[zorv::engine::KindByte(kind)];
    for (std::size_t at = 0; at < group.size(); at += zorv::base::kRecordSize) {
      zorv::engine::ScanResult result = zorv::engine::MatchRecord(
          zorv::base::VirusRecord::Decode(group.data() + at), samples);
      if (result.found()) return result;
    }
    return {};
  }

 private:
  std::array<std::vector<std::uint8_t>, 256> byKind_;
};

constexpr std::size_t kSizes[] = {16, 100000, 1000000};
constexpr std::string_view kShapeNames[] = {"small", "concentrated", "uniform"};

enum class Matcher { kIndex, kRecordLoop };

// The tree scanned through the engine with one base: args are the record
// count, the shape and the matcher. With a large base the record loop scans
// every tenth file only (the same mix of types), as it takes up to two
// milliseconds a file; a tenth of the tree is scanned somewhat faster a file.
void ScanTree(benchmark::State& state) {
  const BenchTree& tree = Tree();
  const auto recordCount = static_cast<std::int32_t>(state.range(0));
  const auto shape = static_cast<Shape>(state.range(1));
  const auto matcher = static_cast<Matcher>(state.range(2));
  zorv::base::VirusBase base = MakeBase(static_cast<std::size_t>(recordCount), shape);
  zorv::platform::TestPlatform platform("/");
  zorv::engine::ScanEngine engine(platform);
  std::unique_ptr<RecordLoop> loop;
  zorv::engine::SignatureMatcher match;
  if (matcher == Matcher::kRecordLoop) {
    loop = std::make_unique<RecordLoop>(base);
    match = [&](zorv::engine::FileKind kind, const zorv::engine::SampleBuffers& samples) {
      return loop->Match(kind, samples);
    };
  } else {
    // As a run builds it, before the first file.
    match = zorv::engine::MatcherOf(base, engine.IndexOf(base), recordCount);
  }
  const std::size_t step = matcher == Matcher::kRecordLoop && shape != Shape::kSmall ? 10 : 1;
  std::size_t found = 0;
  std::size_t files = 0;
  for (auto _ : state) {
    found = 0;
    files = 0;
    for (std::size_t f = step - 1; f < tree.paths().size(); f += step) {
      // Opened as the front end opens a file the user named.
      zorv::platform::Status status;
      const std::string& path = tree.paths()[f];
      auto named = zorv::platform::WalkedEntry::UserNamed(path);
      const auto file = platform.tree().OpenEntry(named, &status);
      if (file != nullptr) found += zorv::engine::ScanFile(engine, *file, path, {}, match).result.found();
      ++files;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files));
  state.counters["verdicts"] = static_cast<double>(found);
  state.SetLabel(std::string(kShapeNames[state.range(1)]) +
                 (matcher == Matcher::kIndex ? " index" : " record loop"));
}

// Building the index of a base of generated records: its time, and the
// index's memory against the base's.
void BuildIndex(benchmark::State& state) {
  const zorv::base::VirusBase base =
      MakeBase(static_cast<std::size_t>(state.range(0)), static_cast<Shape>(state.range(1)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const zorv::engine::BaseIndex index(base);
    bytes = index.MemoryBytes();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["index_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["base_MB"] = static_cast<double>(base.size()) / 1e6;
  state.counters["bytes_per_record"] = static_cast<double>(bytes) / static_cast<double>(state.range(0));
  state.SetLabel(std::string(kShapeNames[state.range(1)]));
}

// Matching alone, without reading files: the samples of one file of every
// type in the tree, matched in turn; args as for ScanTree.
void MatchSamples(benchmark::State& state) {
  const zorv::base::VirusBase base =
      MakeBase(static_cast<std::size_t>(state.range(0)), static_cast<Shape>(state.range(1)));
  const auto matcher = static_cast<Matcher>(state.range(2));
  const zorv::engine::BaseIndex index(base);
  const RecordLoop loop(base);
  zorv::platform::TestPlatform platform("/");
  struct Classified {
    zorv::engine::FileKind kind;
    std::unique_ptr<zorv::engine::SampleBuffers> samples;
  };
  std::vector<Classified> files;
  // The first files of the tree are one of each type in turn, the infected
  // one excepted, which the hundredth file is.
  const std::size_t types = Tree().types().size();
  for (std::size_t type = 0; type < types; ++type) {
    auto samples = std::make_unique<zorv::engine::SampleBuffers>();
    const std::string& path = Tree().paths()[type + 1 == types ? 99 : type];
    zorv::platform::Status status;
    auto named = zorv::platform::WalkedEntry::UserNamed(path);
    const auto file = platform.tree().OpenEntry(named, &status);
    if (file == nullptr) continue;
    const zorv::engine::Classification c =
        zorv::engine::ClassifyOpenFile(*file, path, platform.tree().Separators(), *samples, true);
    files.push_back({c.kind, std::move(samples)});
  }
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const Classified& file : files) {
      found += (matcher == Matcher::kIndex
                    ? index.Match(base, base.wholeRecords(), file.kind, *file.samples)
                    : loop.Match(file.kind, *file.samples))
                   .found();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
  state.counters["verdicts"] = static_cast<double>(found);
  state.SetLabel(std::string(kShapeNames[state.range(1)]) +
                 (matcher == Matcher::kIndex ? " index" : " record loop"));
}

void ScanTreeArguments(benchmark::internal::Benchmark* b) {
  for (const Matcher matcher : {Matcher::kIndex, Matcher::kRecordLoop}) {
    b->Args({static_cast<std::int64_t>(kSizes[0]), static_cast<int>(Shape::kSmall), static_cast<int>(matcher)});
  }
  for (const std::size_t size : {kSizes[1], kSizes[2]}) {
    for (const Shape shape : {Shape::kConcentrated, Shape::kUniform}) {
      for (const Matcher matcher : {Matcher::kIndex, Matcher::kRecordLoop}) {
        b->Args({static_cast<std::int64_t>(size), static_cast<int>(shape), static_cast<int>(matcher)});
      }
    }
  }
}

void BuildIndexArguments(benchmark::internal::Benchmark* b) {
  for (const std::size_t size : {kSizes[1], kSizes[2]}) {
    for (const Shape shape : {Shape::kConcentrated, Shape::kUniform}) {
      b->Args({static_cast<std::int64_t>(size), static_cast<int>(shape)});
    }
  }
}

// The machine may be shared: every figure is the best of three runs.
double Best(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

BENCHMARK(ScanTree)
    ->Apply(ScanTreeArguments)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("best", Best)
    ->ReportAggregatesOnly(true);
BENCHMARK(MatchSamples)->Apply(ScanTreeArguments);
BENCHMARK(BuildIndex)->Apply(BuildIndexArguments)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
