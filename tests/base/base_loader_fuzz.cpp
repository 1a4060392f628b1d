// Fuzz target: LoadVirusBase over whole base and control files in a memory
// tree. The input says which files the current directory holds:
//
//   0     flags (kFlag... below)
//   1-4   size of "zorv.avb", 32-bit little-endian (cut to what is there)
//   5-8   size of "extra.avb", when kFlagSecondBase (cut likewise)
//   ...   the bytes of "zorv.avb", of "extra.avb", then of "zorv.klb"
//
// With kFlagMadeControl the control file is made from the main base instead,
// so that mutated bases get past the digest check and reach the end of the
// load. Whatever the files, loading must neither crash nor touch memory it
// does not own, and what it returns must agree with the base builder's own
// decoding of every base file:
//   - a load never leaves the temporary file or its interrupt guard behind,
//     deletes no other file and reports nothing on the error stream;
//   - a base file the builder cannot decode makes the load fail;
//   - a load that succeeds holds the decoded files one after the other, and
//     counts the whole records of each file (with the virus list one report
//     line per record and an empty one per file);
//   - with a control file made for the main base, every base file that
//     decodes loads.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/base_image.h"
#include "base/base_loader.h"
#include "base/control_record.h"
#include "base/virus_record.h"
#include "platform/memory/memory_platform.h"

namespace {

using zorv::base::BaseLoadResult;
using zorv::platform::MemoryPlatform;

constexpr std::uint8_t kFlagVirusList = 1 << 0;
constexpr std::uint8_t kFlagWin32 = 1 << 1;
constexpr std::uint8_t kFlagSecondBase = 1 << 2;
constexpr std::uint8_t kFlagMadeControl = 1 << 3;
// A temporary file left by an earlier run, read-only and hidden: the loader
// must replace it.
constexpr std::uint8_t kFlagStaleTemp = 1 << 4;
// The main base is read-only, which does not keep it from loading.
constexpr std::uint8_t kFlagReadOnlyBase = 1 << 5;

constexpr std::string_view kSecondBaseName = "extra.avb";
constexpr std::string_view kBaseFolder = "C:\\zorv";
// The header of a made control file when the base has none of ours.
const zorv::base::BaseHeader kDefaultHeader{"Dec 2000", "1.0", zorv::base::BaseDate{2000, 12, 20}};

void Check(bool condition) {
  if (!condition) std::abort();
}

// The run's services: report lines are counted, and forced deletion
// removes the entry through the platform, as the run's does, keeping every
// name it was asked to delete.
class RecordingServices final : public zorv::base::BaseLoadServices {
 public:
  explicit RecordingServices(zorv::platform::Platform& p) : platform_(p) {}
  void WriteReportLine(std::string_view) override { ++reportLines; }
  void DeleteFileForced(std::string_view name) override {
    deleted.emplace_back(name);
    static_cast<void>(platform_.files().RemoveEntry(name));
  }

  std::size_t reportLines = 0;
  std::vector<std::string> deleted;

 private:
  zorv::platform::Platform& platform_;
};

// Takes the next `size` bytes of `*rest`, or all that is left when fewer.
std::span<const std::uint8_t> TakePiece(std::span<const std::uint8_t>* rest, std::uint32_t size) {
  const std::size_t taken = std::min<std::size_t>(size, rest->size());
  const auto piece = rest->first(taken);
  *rest = rest->subspan(taken);
  return piece;
}

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A base file as the builder decodes it; nothing when it cannot.
std::optional<std::vector<std::uint8_t>> BuilderDecoding(std::span<const std::uint8_t> file) {
  std::vector<std::uint8_t> content;
  std::string error;
  if (!zorv::base::DecodeBaseImage(file, &content, &error)) return std::nullopt;
  return content;
}

std::size_t WholeRecords(const std::vector<std::uint8_t>& content) {
  return content.size() / zorv::base::kRecordSize;
}

bool HoldsInOrder(const BaseLoadResult& result, const std::vector<std::uint8_t>& first,
                  const std::vector<std::uint8_t>* second) {
  std::vector<std::uint8_t> expected = first;
  if (second) expected.insert(expected.end(), second->begin(), second->end());
  return result.records.size() == expected.size() &&
         std::equal(expected.begin(), expected.end(), result.records.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::uint8_t flags = data[0];
  const bool secondBase = (flags & kFlagSecondBase) != 0;
  if (secondBase && size < 9) return 0;
  std::span<const std::uint8_t> rest(data + (secondBase ? 9 : 5), size - (secondBase ? 9 : 5));
  const auto mainFile = TakePiece(&rest, Le32(data + 1));
  const auto secondFile = secondBase ? TakePiece(&rest, Le32(data + 5))
                                     : std::span<const std::uint8_t>{};
  const auto controlFile = rest;

  MemoryPlatform memory(
      (flags & kFlagWin32) ? zorv::platform::NamingProfile::kWin32
                           : zorv::platform::NamingProfile::kPosix);
  memory.AddDirectory(kBaseFolder);
  memory.SetWorkingDirectory(kBaseFolder);
  memory.SetNow({2001, 1, 21, 10, 0, 0, 0});
  memory.AddFile(zorv::base::kMainBaseFileName, AsText(mainFile),
                 (flags & kFlagReadOnlyBase) ? zorv::platform::kAttrReadOnly
                                             : zorv::platform::kAttrArchive);
  if (secondBase) memory.AddFile(kSecondBaseName, AsText(secondFile));
  if (flags & kFlagMadeControl) {
    const auto header = zorv::base::ReadLeadingBlock(mainFile).value_or(kDefaultHeader);
    const zorv::base::ControlRecordBytes control =
        zorv::base::MakeControlRecord(mainFile, header);
    memory.AddFile(zorv::base::kControlFileName, AsText(control));
  } else {
    memory.AddFile(zorv::base::kControlFileName, AsText(controlFile));
  }
  if (flags & kFlagStaleTemp) {
    memory.AddFile(zorv::base::kBaseTempFileName, "stale",
                   zorv::platform::kAttrReadOnly | zorv::platform::kAttrHidden);
  }

  RecordingServices services(memory);
  zorv::base::BaseLoadOptions options;
  options.virusList = (flags & kFlagVirusList) != 0;
  const BaseLoadResult result = zorv::base::LoadVirusBase(memory, options, services);

  Check(!memory.Exists(zorv::base::kBaseTempFileName));
  Check(memory.removeOnInterrupt().empty());
  Check(memory.errors().empty());
  for (const std::string& name : services.deleted) Check(name == zorv::base::kBaseTempFileName);
  Check(memory.Exists(zorv::base::kMainBaseFileName));

  // A load that fails against a control file of its own can only be one
  // whose base files do not decode; any other failure says nothing more.
  const bool madeControl = (flags & kFlagMadeControl) != 0;
  if (result.failure && !madeControl) return 0;
  const auto mainContent = BuilderDecoding(mainFile);
  const auto secondContent =
      secondBase ? BuilderDecoding(secondFile) : std::optional<std::vector<std::uint8_t>>{};
  const bool allDecode = mainContent && (!secondBase || secondContent);
  if (result.failure) {
    Check(!allDecode);
    return 0;
  }

  // Success: every base file was decoded as the builder decodes it.
  Check(allDecode);
  const std::vector<std::uint8_t>* second = secondBase ? &*secondContent : nullptr;
  Check(HoldsInOrder(result, *mainContent, second) ||
        (second && HoldsInOrder(result, *second, &*mainContent)));
  const std::size_t files = secondBase ? 2 : 1;
  const std::size_t records = WholeRecords(*mainContent) + (second ? WholeRecords(*second) : 0);
  Check(result.recordCount == static_cast<std::int32_t>(records));
  Check(services.reportLines == (options.virusList ? records + files : 0));
  return 0;
}
