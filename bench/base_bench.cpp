// Speed of the virus base: LZHUF decoding of a 10 MB base, and the start-up
// of a run (banner, base loading with its control check, self-check, empty
// walk) with bases of 1,000, 100,000 and 1,000,000 records.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "app/run_scanner.h"
#include "base/base_image.h"
#include "base/lzhuf_codec.h"
#include "base/lzhuf_encoder.h"
#include "base/memory_codec.h"
#include "base/virus_record.h"
#include "platform/testing/test_platform.h"

namespace {

namespace fs = std::filesystem;
using zorv::base::kRecordSize;

// Records as a real base holds them: a family name with a number, varied
// kinds and regions, check values and lead bytes that do not repeat.
std::vector<std::uint8_t> MakeRecords(std::size_t count) {
  std::mt19937 rng(1);
  std::vector<std::uint8_t> content(count * kRecordSize, 0);
  const char* families[] = {"Trojan.Dropper", "Win32.Worm", "VBS.Mailer", "Dos.Boot", "Bat.Killer"};
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* r = content.data() + i * kRecordSize;
    const std::string name = std::string(families[i % 5]) + "." + std::to_string(i);
    r[2] = static_cast<std::uint8_t>(std::array{0, 1, 2, 6, 7}[i % 5]);
    r[3] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), r + 4);
    r[54] = static_cast<std::uint8_t>(i % 2);
    for (int b = 55; b < 63; ++b) r[b] = static_cast<std::uint8_t>(rng());
    for (int b = 64; b < 84; ++b) r[b] = static_cast<std::uint8_t>(rng());
    r[84] = r[54];
    for (int b = 85; b < 93; ++b) r[b] = static_cast<std::uint8_t>(rng());
  }
  return content;
}

void BM_LzhufDecode10MB(benchmark::State& state) {
  const std::vector<std::uint8_t> content = MakeRecords((10u << 20) / kRecordSize);
  const std::vector<std::uint8_t> stream = zorv::base::LzhufEncode(content);
  std::vector<std::uint8_t> decoded;
  decoded.reserve(content.size() + 64);
  for (auto _ : state) {
    decoded.clear();
    zorv::base::MemoryCodecReader reader(stream);
    zorv::base::MemoryCodecWriter writer(decoded);
    zorv::base::LzhufDecode(static_cast<std::int32_t>(content.size()), reader, writer);
    benchmark::DoNotOptimize(decoded.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * content.size()));
  state.counters["stream_bytes"] = static_cast<double>(stream.size());
}
BENCHMARK(BM_LzhufDecode10MB)->Unit(benchmark::kMillisecond);

class EmptyScanner final : public zorv::app::FileScanner {
 public:
  std::string ScanFile(zorv::app::RunContext&, zorv::platform::WalkedName) override { return {}; }
};

// A folder holding a base of `records` records and its control file; it is
// the current directory while the benchmark runs.
class BaseFolder {
 public:
  explicit BaseFolder(std::size_t records)
      : path_(fs::temp_directory_path() / ("zorv-base-bench-" + std::to_string(records))) {
    fs::create_directories(path_ / "target");
    const zorv::base::BaseHeader header{"Bench", "1.0", zorv::base::BaseDate{2099, 1, 1}};
    std::vector<std::uint8_t> file;
    std::string error;
    zorv::base::MakeBaseFile(MakeRecords(records), header, &file, &error);
    const auto control = zorv::base::MakeControlRecord(file, header);
    std::ofstream(path_ / "zorv.avb", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    std::ofstream(path_ / "zorv.klb", std::ios::binary)
        .write(reinterpret_cast<const char*>(control.data()), static_cast<std::streamsize>(control.size()));
    std::ofstream(path_ / "program") << "self";
    previous_ = fs::current_path();
    fs::current_path(path_);
  }
  ~BaseFolder() {
    fs::current_path(previous_);
    fs::remove_all(path_);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  fs::path previous_;
};

void BM_StartUp(benchmark::State& state) {
  const auto records = static_cast<std::size_t>(state.range(0));
  BaseFolder folder(records);
  EmptyScanner scanner;
  const zorv::app::RunCollaborators with{scanner, zorv::app::LoadVirusBaseIntoRun};
  for (auto _ : state) {
    zorv::platform::TestPlatform platform(folder.path().string());
    platform.SetArguments({(folder.path() / "program").string(), (folder.path() / "target").string()});
    const int code = zorv::platform::RunToExit([&] { zorv::app::RunScanner(platform, with); });
    if (code != 0 || platform.text().find("Virus: " + std::to_string(records)) == std::string::npos) {
      state.SkipWithError("the base did not load");
      break;
    }
  }
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_StartUp)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
