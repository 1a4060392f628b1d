// The base files that the build ships beside zorvcl (zorv.avb and
// zorv.klb). Whether their date draws the age warning depends on the day of
// the run, so only what the date cannot change is checked: they load with
// the record count and the texts of their source, and a dump of them gives
// the source in its canonical form (without comments), date line aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "expected_file.h"
#include "output_normaliser.h"
#include "sample_scan.h"
#include "test_support.h"
#include "tools/base_source.h"

namespace zorv::acceptance {
namespace {

const std::string kShippedBase = ZORV_SHIPPED_BASE_DIR;
const std::string kSquare = "\xE2\x96\xA0";  // code page 437 byte 0xFE on a UTF-8 console

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string WithoutDateLine(const std::string& source) {
  std::istringstream in(source);
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("date ")) kept += line + "\n";
  }
  return kept;
}

class ShippedBase : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(tools::ParseBaseSource(sourceText_, ShippedSourcePath(), &source_, &error))
        << error;
  }

  const std::string sourceText_ = ReadText(ShippedSourcePath());
  tools::BaseSource source_;
};

TEST_F(ShippedBase, LoadsWithTheRecordCountAndTextsOfItsSource) {
  std::size_t recordLines = 0;
  std::istringstream in(sourceText_);
  for (std::string line; std::getline(in, line);) recordLines += line.starts_with("record ");
  ASSERT_GT(recordLines, 0u);

  // A copy of the two files, so that the run's temporary file stays out of
  // the build folder.
  testing::TempFolder base;
  testing::TempFolder target;
  for (const char* file : {"zorv.avb", "zorv.klb"}) {
    std::filesystem::copy_file(kShippedBase + "/" + file, base / file);
  }
  const testing::ProcessResult run =
      testing::RunProcess({testing::ZorvclPath(), target.path()}, base.path());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string line = "\nVirus: " + std::to_string(recordLines) + " " + kSquare +
                           " Update: " + source_.header.updateText + " [" +
                           source_.header.updateTag + "]\n";
  const std::string console = NormaliseConsole(run.out, {target.path(), testing::ZorvclPath()});
  EXPECT_NE(("\n" + console).find(line), std::string::npos) << "no line" << line << "in:\n"
                                                            << console;
}

TEST_F(ShippedBase, DumpGivesTheRecordsAndTextsOfItsSource) {
  const testing::TempFolder cwd;
  const testing::ProcessResult dump = testing::RunProcess(
      {testing::ZorvbasePath(), "dump", kShippedBase + "/zorv.avb"}, cwd.path());
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  const std::string canonical = WithoutDateLine(tools::FormatBaseSource(source_));
  EXPECT_EQ(WithoutDateLine(dump.out), canonical) << LineDiff(canonical, WithoutDateLine(dump.out));
}

}  // namespace
}  // namespace zorv::acceptance
