/*
 * Builds one signature record from a sample file and prints it as a source line. The arguments
 * become a request, whose two regions are checked against the sample size before the file is
 * opened. The file is then classified, which fills the sample buffers, and the chosen sample
 * supplies the check values and lead bytes of the record. A region 1 that ends on a zero byte is
 * refused with the likeliest reason. Bad arguments and unusable files or regions give different
 * exit codes, and the output stream is written only on success.
 */
#include "tools/record_command.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>

#include "base/virus_record.h"
#include "engine/classify_file.h"
#include "engine/crc32.h"
#include "engine/match_record.h"
#include "tools/base_source.h"
#include "tools/zorvbase_commands.h"

namespace zorv::tools {
namespace {

// Both numbers count from the start of the chosen sample, not of the file.
struct Region {
  std::uint16_t offset = 0;
  std::uint16_t length = 0;
};

// One selector serves both regions, so MakeRecord writes the same sample into both parts of the
// record.
struct RecordRequest {
  std::string file;
  base::SampleSelector sample = base::SampleSelector::kStart;
  Region region1;
  Region region2;
  std::uint16_t verdict = 0;
  std::string name;
};

// The whole text must be a decimal number from 0 to 65535. "12x" fails because parsing stops
// before the end, "70000" because it overflows the type; a sign or space is refused too.
bool ParseNumber(std::string_view text, std::uint16_t* value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// Splits at the first colon: "60:4" is offset 60 and length 4, while "1:2:3" fails since "2:3" is
// no number.
bool ParseRegion(std::string_view text, Region* region) {
  const auto colon = text.find(':');
  return colon != std::string_view::npos && ParseNumber(text.substr(0, colon), &region->offset) &&
         ParseNumber(text.substr(colon + 1), &region->length);
}

bool ParseRequest(const std::vector<std::string>& args, RecordRequest* request,
                  std::string* error) {
  std::map<std::string, std::string> options;
  std::vector<std::string> positional;
  for (std::size_t i = 1; i < args.size(); ++i) {
    // The argument after an option is its value whatever it looks like, so a name may itself begin
    // with "--". A repeated option keeps its last value.
    if (args[i].rfind("--", 0) == 0) {
      if (i + 1 == args.size()) {
        *error = args[i] + " needs a value";
        return false;
      }
      options[args[i]] = args[i + 1];
      ++i;
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 1) {
    *error = "record takes one sample file";
    return false;
  }
  request->file = positional[0];
  for (const char* required : {"--sample", "--region1", "--region2", "--verdict", "--name"}) {
    if (!options.count(required)) {
      *error = std::string("record needs ") + required;
      return false;
    }
  }
  // The loop above found all five required options, so any other size means an unknown option was
  // given.
  if (options.size() != 5) {
    *error = "record takes --sample, --region1, --region2, --verdict and --name only";
    return false;
  }
  const auto sample = SampleSelectorOfWord(options["--sample"]);
  if (!sample) {
    *error = "--sample is start, entry or tail";
    return false;
  }
  request->sample = *sample;
  const auto verdict = VerdictOfWord(options["--verdict"]);
  if (!verdict) {
    *error = "--verdict is infected or suspicion";
    return false;
  }
  request->verdict = *verdict;
  if (!ParseRegion(options["--region1"], &request->region1) ||
      !ParseRegion(options["--region2"], &request->region2)) {
    *error = "a region is OFFSET:LENGTH, two decimal numbers";
    return false;
  }
  request->name = options["--name"];
  if (request->name.size() > base::kNameCapacity) {
    *error = "the name holds more than 50 bytes";
    return false;
  }
  return true;
}

// Refuses a region that would make the record useless; `which` names it.
bool CheckRegion(const Region& region, const char* which, std::string* error) {
  // An empty region has to go: the test of region 1's last byte in RunRecordCommand would
  // otherwise index before the region.
  if (region.length == 0) {
    *error = std::string(which) + " is empty";
    return false;
  }
  // The sum is formed in size_t, so it cannot wrap at 16 bits. 10236:4 ends at 10240 and passes;
  // 10237:4 does not.
  if (static_cast<std::size_t>(region.offset) + region.length > engine::kSampleSize) {
    *error = std::string(which) + " reaches past the 10240 bytes of the sample";
    return false;
  }
  return true;
}

// Both regions must have passed CheckRegion, and region 1 must end on a non-zero byte, because
// check1 is stored as computed.
base::VirusRecord MakeRecord(const RecordRequest& request, engine::FileKind kind,
                             const engine::Sample& sample) {
  base::VirusRecord r{
      .verdict = request.verdict,
      .kind = engine::KindByte(kind),
      .name = base::RecordName(request.name),
      .sample1 = base::SelectorByte(request.sample),
      .offset1 = request.region1.offset,
      .length1 = request.region1.length,
      .check1 = engine::RegionCheckValue(sample, request.region1.offset, request.region1.length),
      .sample2 = base::SelectorByte(request.sample),
      .offset2 = request.region2.offset,
      .length2 = request.region2.length,
  };
  // Byte 63 stays 0; the 20 bytes after it are the start of region 1.
  const std::size_t lead = std::min<std::size_t>(request.region1.length, base::kLeadBytesSize - 1);
  // leadBytes[0] is byte 63, hence the shift by one. A region of 24 bytes gives its first 20; one
  // of 4 gives 4 and leaves the rest untouched.
  std::copy_n(sample.begin() + request.region1.offset, lead, r.leadBytes.begin() + 1);
  // A region ending on a zero byte computes 0, which matching counts as 1.
  const std::uint32_t check2 =
      engine::RegionCheckValue(sample, request.region2.offset, request.region2.length);
  // Only the second check value is adjusted; a region 1 that ends on a zero byte was refused
  // before this call.
  r.check2 = check2 == 0 ? 1 : check2;
  return r;
}

bool AllZero(const engine::Sample& sample) {
  return std::all_of(sample.begin(), sample.end(), [](std::uint8_t b) { return b == 0; });
}

std::string ByteCount(std::int64_t n) {
  return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// The size of the file that classification read, or nothing when it cannot
// be queried.
std::optional<std::int64_t> FileSize(platform::Platform& platform, const std::string& file) {
  platform::Status status;
  const auto opened =
      platform.files().OpenExisting(file, platform::Access::kRead, platform::Share::kReadWrite, &status);
  std::int64_t size = 0;
  if (!opened || !opened->Size(&size).ok()) return std::nullopt;
  return size;
}

// Why region 1 of `request` ends on a zero byte of the chosen sample: the
// sample holds no byte of this file, the region reaches past the file's
// bytes, or the file really holds a zero there.
std::string WhyRegionOneEndsOnZero(platform::Platform& platform, const RecordRequest& request,
                                   engine::FileKind kind, const engine::SampleBuffers& samples) {
  const engine::Sample& chosen =
      *engine::SelectedSample(samples, base::SelectorByte(request.sample));
  // This comes first because no other region of an all-zero sample would help; the message names
  // the samples that do hold data.
  if (AllZero(chosen)) {
    std::vector<std::string_view> others;
    for (const base::SampleSelector s :
         {base::SampleSelector::kStart, base::SampleSelector::kEntry, base::SampleSelector::kTail}) {
      if (!AllZero(*engine::SelectedSample(samples, base::SelectorByte(s)))) {
        others.push_back(SampleSelectorWord(s));
      }
    }
    if (others.empty()) {
      return "every sample of this file is all zeros, so no region 1 can end on a non-zero byte";
    }
    std::string choice;
    for (std::size_t i = 0; i < others.size(); ++i) {
      choice += (i == 0 ? "" : i + 1 == others.size() ? " or " : ", ") + std::string(others[i]);
    }
    return "the " + std::string(SampleSelectorWord(request.sample)) + " sample of this " +
           std::string(KindWord(kind)) + " file is all zeros: choose " + choice;
  }
  const std::int64_t end = std::int64_t{request.region1.offset} + request.region1.length;
  // When the size cannot be had, this reason is passed over and the general one below is given.
  if (const auto size = FileSize(platform, request.file); size && end > *size) {
    return "region 1 reaches past the end of the file's data (the file has " + ByteCount(*size) +
           ")";
  }
  return "region 1 ends on a zero byte, whose check value 0 never matches";
}

// Returns the exit code so that a caller can report and leave in one statement.
int Refuse(std::ostream& err, const std::string& file, const std::string& why) {
  err << "zorvbase: " << file << ": " << why << "\n";
  return kToolFailed;
}

}  // namespace

int RunRecordCommand(platform::Platform& platform, const std::vector<std::string>& args,
                     std::ostream& out, std::ostream& err) {
  RecordRequest request;
  std::string error;
  if (!ParseRequest(args, &request, &error)) {
    err << "zorvbase: " << error << "\n";
    return kToolUsage;
  }
  // The bounds do not depend on the file, so they are checked before it is opened. The sample
  // reads further down rely on them.
  if (!CheckRegion(request.region1, "region 1", &error) ||
      !CheckRegion(request.region2, "region 2", &error)) {
    return Refuse(err, request.file, error);
  }
  // Opened and classified as the scanner opens and classifies a file.
  platform::Status status;
  auto named = platform::WalkedEntry::UserNamed(request.file);
  const auto file = platform.tree().OpenEntry(named, &status);
  if (file == nullptr) {
    return Refuse(err, request.file,
                  "cannot open the file: " + std::system_category().message(status.code));
  }
  engine::SampleBuffers samples;
  const engine::Classification c = engine::ClassifyOpenFile(
      *file, request.file, platform.tree().Separators(), samples, /*allFiles=*/true);
  if (c.state == engine::ReadState::kEmpty) {
    return Refuse(err, request.file, "the file is empty, so the scanner reads nothing of it");
  }
  if (c.state != engine::ReadState::kRead) {
    return Refuse(err, request.file,
                  "cannot read the file: " + std::system_category().message(c.errorCode));
  }
  const engine::Sample& sample = *engine::SelectedSample(samples, base::SelectorByte(request.sample));
  // The last byte of region 1: for 0:24 this is index 23. A zero here would give check value 0,
  // which never matches.
  if (sample[request.region1.offset + request.region1.length - 1] == 0) {
    return Refuse(err, request.file, WhyRegionOneEndsOnZero(platform, request, c.kind, samples));
  }
  out << FormatRecordLine(MakeRecord(request, c.kind, sample).Encode()) << "\n";
  return kToolOk;
}

}  // namespace zorv::tools
