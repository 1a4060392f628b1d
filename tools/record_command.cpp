#include "tools/record_command.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string_view>

#include "common/little_endian.h"
#include "base/virus_record.h"
#include "engine/classify_file.h"
#include "engine/crc32.h"
#include "tools/base_source.h"
#include "tools/zorvbase_commands.h"

namespace zorv::tools {
namespace {

struct Region {
  std::uint16_t offset = 0;
  std::uint16_t length = 0;
};

struct RecordRequest {
  std::string file;
  std::uint8_t sample = 0;  // 0 start, 1 entry, 3 tail
  Region region1;
  Region region2;
  std::uint16_t verdict = 0;
  std::string name;
};

const std::map<std::string_view, std::uint8_t> kSampleWords = {
    {"start", 0}, {"entry", 1}, {"tail", 3}};
const std::map<std::string_view, std::uint16_t> kVerdictWords = {
    {"infected", 0}, {"suspicion", base::kSuspicionVerdict}};

bool ParseNumber(std::string_view text, std::uint16_t* value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end && !text.empty();
}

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
  if (options.size() != 5) {
    *error = "record takes --sample, --region1, --region2, --verdict and --name only";
    return false;
  }
  const auto sample = kSampleWords.find(options["--sample"]);
  if (sample == kSampleWords.end()) {
    *error = "--sample is start, entry or tail";
    return false;
  }
  request->sample = sample->second;
  const auto verdict = kVerdictWords.find(options["--verdict"]);
  if (verdict == kVerdictWords.end()) {
    *error = "--verdict is infected or suspicion";
    return false;
  }
  request->verdict = verdict->second;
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

const engine::Sample& ChosenSample(const engine::SampleBuffers& samples, std::uint8_t selector) {
  switch (selector) {
    case 0: return samples.startSample;
    case 1: return samples.entrySample;
    default: return samples.tailSample;
  }
}

// Refuses a region that would make the record useless; `which` names it.
bool CheckRegion(const Region& region, const char* which, std::string* error) {
  if (region.length == 0) {
    *error = std::string(which) + " is empty";
    return false;
  }
  if (static_cast<std::size_t>(region.offset) + region.length > engine::kSampleSize) {
    *error = std::string(which) + " reaches past the 10240 bytes of the sample";
    return false;
  }
  return true;
}

void PutLe16(base::RecordBytes& r, std::size_t at, std::uint16_t v) { common::PutLe(&r[at], 2, v); }

void PutLe32(base::RecordBytes& r, std::size_t at, std::uint32_t v) { common::PutLe(&r[at], 4, v); }

base::RecordBytes MakeRecord(const RecordRequest& request, engine::FileKind kind,
                             const engine::Sample& sample) {
  using namespace base::record_offset;
  base::RecordBytes r{};
  PutLe16(r, kVerdict, request.verdict);
  r[kKind] = static_cast<std::uint8_t>(kind);
  r[kName] = static_cast<std::uint8_t>(request.name.size());
  std::copy(request.name.begin(), request.name.end(), r.begin() + kName + 1);
  r[kSample1] = request.sample;
  PutLe16(r, kOffset1, request.region1.offset);
  PutLe16(r, kLength1, request.region1.length);
  PutLe32(r, kCheck1,
          engine::RegionCheckValue(sample, request.region1.offset, request.region1.length));
  // Byte 63 stays 0; the 20 bytes after it are the start of region 1.
  const std::size_t lead = std::min<std::size_t>(request.region1.length, base::kLeadBytesSize - 1);
  std::copy_n(sample.begin() + request.region1.offset, lead, r.begin() + kLeadBytes + 1);
  r[kSample2] = request.sample;
  PutLe16(r, kOffset2, request.region2.offset);
  PutLe16(r, kLength2, request.region2.length);
  // A region ending on a zero byte computes 0, which matching counts as 1.
  const std::uint32_t check2 =
      engine::RegionCheckValue(sample, request.region2.offset, request.region2.length);
  PutLe32(r, kCheck2, check2 == 0 ? 1 : check2);
  return r;
}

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
  if (!CheckRegion(request.region1, "region 1", &error) ||
      !CheckRegion(request.region2, "region 2", &error)) {
    return Refuse(err, request.file, error);
  }
  engine::SampleBuffers samples;
  const engine::Classification c =
      engine::ClassifyFile(platform, samples, request.file, /*allFiles=*/true);
  if (c.state != engine::ReadState::kRead) {
    return Refuse(err, request.file,
                  c.state == engine::ReadState::kEmpty
                      ? "the file is empty, so the scanner reads nothing of it"
                      : "the scanner cannot read the file (error " + std::to_string(c.errorCode) + ")");
  }
  const engine::Sample& sample = ChosenSample(samples, request.sample);
  if (sample[request.region1.offset + request.region1.length - 1] == 0) {
    return Refuse(err, request.file,
                  "region 1 ends on a zero byte, whose check value 0 never matches");
  }
  out << FormatRecordLine(MakeRecord(request, c.kind, sample)) << "\n";
  return kToolOk;
}

}  // namespace zorv::tools
