// Real Windows executables built by a cross compiler (see fixtures/README.md):
// their entry offset, taken from the headers by this test's own reading,
// must be where classification fills the entry sample from. The test reads
// each fixture itself and classifies it from the memory backend.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/classify_file.h"
#include "file_images.h"
#include "platform/memory/memory_platform.h"
#include "scan_named.h"

namespace zorv::engine {
namespace {

std::uint32_t Read32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes.at(at + i));
  return value;
}
std::uint16_t Read16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes.at(at)) |
                                    (static_cast<std::uint8_t>(bytes.at(at + 1)) << 8));
}

struct Headers {
  std::uint16_t machine = 0;
  std::uint16_t optionalMagic = 0;
  std::size_t entryOffset = 0;
};

// The loader's view: the section whose virtual range [VirtualAddress,
// VirtualAddress + VirtualSize) holds the entry point maps it into the file.
Headers ReadHeaders(const std::string& file) {
  Headers h;
  const std::size_t pe = Read32(file, 0x3C);
  EXPECT_EQ(file.substr(pe, 4), std::string("PE\0\0", 4));
  h.machine = Read16(file, pe + 4);
  const std::size_t sections = Read16(file, pe + 6);
  const std::size_t optionalSize = Read16(file, pe + 20);
  const std::size_t optional = pe + 24;
  h.optionalMagic = Read16(file, optional);
  const std::uint32_t entryPoint = Read32(file, optional + 16);
  for (std::size_t i = 0; i < sections; ++i) {
    const std::size_t s = optional + optionalSize + 40 * i;
    const std::uint32_t virtualSize = Read32(file, s + 8);
    const std::uint32_t virtualAddress = Read32(file, s + 12);
    if (entryPoint >= virtualAddress && entryPoint < virtualAddress + virtualSize) {
      h.entryOffset = entryPoint - virtualAddress + Read32(file, s + 20);
      return h;
    }
  }
  ADD_FAILURE() << "no section holds the entry point";
  return h;
}

class PeFixtureTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PeFixtureTest, EntrySampleStartsAtTheEntryPoint) {
  const std::string path = std::string(ZORV_ENGINE_FIXTURES) + "/" + GetParam();
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  const Headers headers = ReadHeaders(file);
  const bool is64 = std::string_view(GetParam()) == "tiny64.exe";
  EXPECT_EQ(headers.machine, is64 ? 0x8664 : 0x014C);
  EXPECT_EQ(headers.optionalMagic, is64 ? 0x20B : 0x10B);
  ASSERT_GT(headers.entryOffset, 0u);

  platform::MemoryPlatform platform;
  const std::string name = std::string("C:\\") + GetParam();
  platform.AddFile(name, file);
  auto samples = std::make_unique<SampleBuffers>();
  const Classification c = testing::ClassifyNamed(platform, *samples, name);
  EXPECT_EQ(c.kind, FileKind::PeExecutable);
  EXPECT_TRUE(samples->startSample == testing::SampleOf(file));
  EXPECT_TRUE(samples->entrySample == testing::EntrySampleOf(file, headers.entryOffset));
  EXPECT_TRUE(samples->tailSample == Sample{});  // shorter than a sample
}

INSTANTIATE_TEST_SUITE_P(CrossCompiled, PeFixtureTest, ::testing::Values("tiny32.exe", "tiny64.exe"));

}  // namespace
}  // namespace zorv::engine
