// `zorvbase record`: the derived line must make a record that the scanner's
// own pass matches on the sample it came from, and choices that could never
// match must be refused. The samples are files of the memory backend.
#include "tools/record_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/virus_base.h"
#include "engine/scan_engine.h"
#include "platform/memory/memory_errors.h"
#include "platform/memory/memory_platform.h"
#include "platform/testing/fault_platform.h"
#include "scan_named.h"
#include "tools/base_source.h"

namespace zorv::tools {
namespace {

namespace memory_error = platform::memory_error;

struct RecordRun {
  int exitCode = 0;
  std::string out;
  std::string err;
};

class RecordCommandTest : public ::testing::Test {
 protected:
  RecordRun Record(const std::vector<std::string>& args) {
    std::vector<std::string> full = {"record"};
    full.insert(full.end(), args.begin(), args.end());
    std::ostringstream out, err;
    RecordRun run;
    run.exitCode = RunRecordCommand(platform_, full, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  // The verdict that the scanner gives `file` with a base of that one line.
  std::string ScanWithLine(const std::string& file, const std::string& line) {
    base::RecordBytes record{};
    std::string error;
    EXPECT_TRUE(ParseRecordLine(line, &record, &error)) << error;
    base::VirusBase virusBase;
    virusBase.Append(record.data(), record.size());
    engine::ScanEngine engine(platform_);
    return VerdictText(engine::testing::ScanNamed(engine, virusBase, 1, file).result);
  }

  // Makes the sample file `name` and returns its full name.
  std::string Write(const std::string& name, const std::string& content) {
    platform_.AddFile(SamplePath(name), content);
    return SamplePath(name);
  }
  static std::string SamplePath(const std::string& name) { return "C:\\samples\\" + name; }

  platform::MemoryPlatform platform_;
};

std::string DosProgram() {
  // MZ header of 2 paragraphs, CS:IP 0:0, no PE header offset; code at 32.
  std::string image(128, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  image[8] = 2;
  const std::string code("\xB8\x00\x4C\xCD\x21", 5);
  image.replace(32, code.size(), code);
  return image;
}

TEST_F(RecordCommandTest, DerivedRecordsMatchTheirSamples) {
  const std::string bigTail = std::string(20000, 'x') + "TAIL-END";
  struct Case {
    const char* file;
    std::string content;
    std::vector<std::string> choice;
    const char* kind;
    const char* verdict;
  } cases[] = {
      {"plain.txt", "hello signature world", {"--sample", "start", "--region1", "6:9", "--region2", "0:5"},
       "kind=plain", ": infected Plain.Start"},
      {"big.dat", bigTail, {"--sample", "tail", "--region1", "10232:8", "--region2", "0:100"},
       "kind=plain", ": infected Plain.Tail"},
      {"prog.exe", DosProgram(), {"--sample", "entry", "--region1", "0:5", "--region2", "0:3"},
       "kind=dos", ": infected Dos.Entry"},
      {"run.bat", "@echo off\r\necho sample\r\n", {"--sample", "start", "--region1", "0:9", "--region2", "2:40"},
       "kind=batch", ": infected Batch.Start"},
  };
  const char* names[] = {"Plain.Start", "Plain.Tail", "Dos.Entry", "Batch.Start"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.file);
    const std::string path = Write(c.file, c.content);
    std::vector<std::string> args = {path};
    args.insert(args.end(), c.choice.begin(), c.choice.end());
    args.insert(args.end(), {"--verdict", "infected", "--name", names[i]});
    const RecordRun run = Record(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(c.kind), std::string::npos) << run.out;
    const std::string line = run.out.substr(0, run.out.find('\n'));
    EXPECT_EQ(ScanWithLine(path, line), c.verdict);
    // The record is specific: another file of the same kind does not match.
    const std::string other = Write(std::string("other-") + c.file, std::string(c.content.size(), 'q'));
    EXPECT_EQ(ScanWithLine(other, line).find(names[i]), std::string::npos);
  }
}

TEST_F(RecordCommandTest, SuspicionVerdictAndRegionTwoEndingOnZero) {
  const std::string path = Write("zeros.txt", std::string("abc\0\0def", 8));
  const RecordRun run = Record({path, "--sample", "start", "--region1", "0:3", "--region2", "0:4",
                                "--verdict", "suspicion", "--name", "Zero.Two"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("check2=0x00000001"), std::string::npos) << run.out;
  EXPECT_EQ(ScanWithLine(path, run.out.substr(0, run.out.find('\n'))), ": suspicion Zero.Two");
}

// Each refused choice with the whole message it gives: the message names the
// real cause (a sample with no byte of the file, a region past the file's
// bytes, a zero byte the file holds, the system's reason for a failed open).
TEST_F(RecordCommandTest, RefusesChoicesThatCouldNeverMatchAndSaysWhy) {
  const std::string text = Write("text.txt", "some text");
  const std::string exe = Write("prog.exe", DosProgram());
  const std::string empty = Write("empty.txt", "");
  const std::string zeros = Write("zeros.txt", std::string("abc\0\0def", 8));
  const std::string nothing = Write("nothing.dat", std::string(3, '\0'));
  const std::string missing = SamplePath("missing.txt");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  } cases[] = {
      {{text, "--sample", "start", "--region1", "10230:20", "--region2", "0:1"}, 1,
       text + ": region 1 reaches past the 10240 bytes of the sample"},
      {{text, "--sample", "start", "--region1", "0:1", "--region2", "10240:1"}, 1,
       text + ": region 2 reaches past the 10240 bytes of the sample"},
      {{text, "--sample", "start", "--region1", "0:0", "--region2", "0:1"}, 1,
       text + ": region 1 is empty"},
      {{text, "--sample", "start", "--region1", "0:1", "--region2", "0:0"}, 1,
       text + ": region 2 is empty"},
      // Past the 9 bytes of the file the sample holds zeros.
      {{text, "--sample", "start", "--region1", "0:20", "--region2", "0:1"}, 1,
       text + ": region 1 reaches past the end of the file's data (the file has 9 bytes)"},
      {{text, "--sample", "tail", "--region1", "8:2", "--region2", "0:1"}, 1,
       text + ": region 1 reaches past the end of the file's data (the file has 9 bytes)"},
      // A plain file has an all-zero entry sample; a small executable an all-zero tail.
      {{text, "--sample", "entry", "--region1", "0:4", "--region2", "0:1"}, 1,
       text + ": the entry sample of this plain file is all zeros: choose start or tail"},
      {{exe, "--sample", "tail", "--region1", "0:4", "--region2", "0:1"}, 1,
       exe + ": the tail sample of this dos file is all zeros: choose start or entry"},
      {{nothing, "--sample", "start", "--region1", "0:2", "--region2", "0:1"}, 1,
       nothing + ": every sample of this file is all zeros, so no region 1 can end on a non-zero byte"},
      // The file itself holds the zero byte that region 1 ends on.
      {{zeros, "--sample", "start", "--region1", "0:4", "--region2", "0:1"}, 1,
       zeros + ": region 1 ends on a zero byte, whose check value 0 never matches"},
      {{empty, "--sample", "start", "--region1", "0:1", "--region2", "0:1"}, 1,
       empty + ": the file is empty, so the scanner reads nothing of it"},
      {{missing, "--sample", "start", "--region1", "0:1", "--region2", "0:1"}, 1,
       missing + ": cannot open the file: " + std::system_category().message(memory_error::kNoEntry)},
      {{text, "--sample", "middle", "--region1", "0:1", "--region2", "0:1"}, 2,
       "--sample is start, entry or tail"},
      {{text, "--sample", "start", "--region1", "0-1", "--region2", "0:1"}, 2,
       "a region is OFFSET:LENGTH, two decimal numbers"},
      {{text, "--sample", "start", "--region1", "0:1", "--region2", "0:1", "--name",
        std::string(51, 'n')}, 2, "the name holds more than 50 bytes"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--verdict", "infected"});
    if (args.size() < 11) args.insert(args.end(), {"--name", "N"});
    const RecordRun run = Record(args);
    SCOPED_TRACE(c.message);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(run.err, "zorvbase: " + c.message + "\n");
  }
}

TEST_F(RecordCommandTest, AFailedReadGivesTheSystemsMessage) {
  const std::string path = Write("bad.txt", "some text");
  platform::FaultPlatform faults(platform_);
  faults.FailAfter(platform::Operation::kRead, 0, memory_error::kIoError);
  std::ostringstream out, err;
  EXPECT_EQ(RunRecordCommand(faults,
                             {"record", path, "--sample", "start", "--region1", "0:1", "--region2",
                              "0:1", "--verdict", "infected", "--name", "N"},
                             out, err),
            1);
  EXPECT_TRUE(out.str().empty());
  EXPECT_EQ(err.str(), "zorvbase: " + path + ": cannot read the file: " +
                           std::system_category().message(memory_error::kIoError) + "\n");
}

}  // namespace
}  // namespace zorv::tools
