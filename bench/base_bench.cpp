// Speed of the virus base: LZHUF decoding of a 10 MB base and SHA-1 of
// 100 MB, each beside the straightforward form it replaces, and
// the start-up of a run (banner, base loading with its control check,
// self-check, empty walk) with bases of 1,000, 100,000 and 1,000,000
// records.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "app/run_scanner.h"
#include "base/base_image.h"
#include "base/lzhuf_codec.h"
#include "base/lzhuf_encoder.h"
#include "base/memory_codec.h"
#include "base/sha1.h"
#include "base/virus_record.h"
#include "classic_codec.h"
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

// The stream of a 10 MB base, made once.
struct Stream10MB {
  std::vector<std::uint8_t> content = MakeRecords((10u << 20) / kRecordSize);
  std::vector<std::uint8_t> stream = zorv::base::LzhufEncode(content);
};
const Stream10MB& TenMegabytes() {
  static const Stream10MB stream;
  return stream;
}

// Decoding a 10 MB base from memory, with `decode(stream, length, out)`.
template <class Decode>
void DecodeTenMegabytes(benchmark::State& state, Decode decode) {
  const Stream10MB& s = TenMegabytes();
  std::vector<std::uint8_t> decoded;
  decoded.reserve(s.content.size() + 64);
  for (auto _ : state) {
    decoded.clear();
    decode(std::span<const std::uint8_t>(s.stream), static_cast<std::int32_t>(s.content.size()),
           decoded);
    benchmark::DoNotOptimize(decoded.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.content.size()));
  state.counters["stream_bytes"] = static_cast<double>(s.stream.size());
}

// As the scanner reads a base: blocks of 4096 bytes.
void BM_LzhufDecode10MB(benchmark::State& state) {
  DecodeTenMegabytes(state, [](auto stream, std::int32_t length, std::vector<std::uint8_t>& out) {
    zorv::base::MemoryCodecReader reader(stream, 4096);
    zorv::base::MemoryCodecWriter writer(out);
    zorv::base::LzhufDecode(length, reader, writer);
  });
}
BENCHMARK(BM_LzhufDecode10MB)->Unit(benchmark::kMillisecond);

// The decoder that reads and writes a byte per call.
void BM_ClassicLzhufDecode10MB(benchmark::State& state) {
  DecodeTenMegabytes(state, [](auto stream, std::int32_t length, std::vector<std::uint8_t>& out) {
    zorv::base::classic::ByteReader reader(stream);
    zorv::base::classic::ByteWriter writer(out);
    zorv::base::classic::Decode(length, reader, writer);
  });
}
BENCHMARK(BM_ClassicLzhufDecode10MB)->Unit(benchmark::kMillisecond);

// SHA-1 of 100 MB of random bytes, made once.
const std::vector<std::uint8_t>& HundredMegabytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b(100u << 20);
    std::mt19937 rng(2);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
  }();
  return bytes;
}

// As the control check digests the main base file: pieces of 4096 bytes.
void BM_Sha1_100MB(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = HundredMegabytes();
  for (auto _ : state) {
    zorv::base::Sha1 sha;
    for (std::size_t at = 0; at < bytes.size(); at += 4096) {
      sha.Update(std::span(bytes).subspan(at, std::min<std::size_t>(4096, bytes.size() - at)));
    }
    benchmark::DoNotOptimize(sha.Finish());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Sha1_100MB)->Unit(benchmark::kMillisecond);

// The round loop, a byte at a time.
void BM_ClassicSha1_100MB(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = HundredMegabytes();
  for (auto _ : state) benchmark::DoNotOptimize(zorv::base::classic::Sha1Of(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ClassicSha1_100MB)->Unit(benchmark::kMillisecond);

class EmptyScanner final : public zorv::app::FileScanner {
 public:
  zorv::engine::ScanOutcome ScanFile(zorv::app::RunContext&, const zorv::walk::OpenedFile&) override {
    return {};
  }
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
