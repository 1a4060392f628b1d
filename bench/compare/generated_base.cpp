#include "compare/generated_base.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <span>
#include <sstream>
#include <vector>

#include "base/base_file_layout.h"
#include "base/base_image.h"
#include "base/virus_record.h"
#include "compare/random_source.h"
#include "compare/text_file.h"
#include "engine/crc32.h"
#include "engine/file_kind.h"
#include "tools/base_source.h"
#include "tools/tool_files.h"

namespace zorv::bench {
namespace {

namespace fs = std::filesystem;
using base::SampleSelector;
using engine::FileKind;

// Raised whenever the records made here change, so that an old base is made again.
constexpr int kGeneratorVersion = 2;
constexpr std::size_t kSampleSize = 10240;
constexpr std::uint32_t kAnchorsPerKind = 300;
constexpr std::uint32_t kLongestRegion2 = 200;
// The region-1 bytes that a record's lead bytes hold and matching compares:
// a region no longer than this is known whole, its last byte included.
constexpr std::uint16_t kComparedLeadBytes = 19;

// The lengths of region 1, in bands each drawn with its share of 100.
struct LengthBand {
  std::uint16_t shortest;
  std::uint16_t longest;
  std::uint32_t share;
};
constexpr std::array<LengthBand, 4> kRegion1Bands{{
    {1, 2, 4},
    {3, 18, 76},
    {19, 32, 12},
    {33, kLongestRegion1, 8},
}};

constexpr std::array kKinds{FileKind::Plain,       FileKind::DosExecutable, FileKind::PeExecutable,
                            FileKind::BatchScript, FileKind::VbsScript,     FileKind::IniScript,
                            FileKind::Data};

// The samples a file of the kind fills: only executables have an entry sample.
std::span<const SampleSelector> SamplesOf(FileKind kind) {
  static constexpr std::array kExecutable{SampleSelector::kStart, SampleSelector::kEntry,
                                          SampleSelector::kTail};
  static constexpr std::array kOther{SampleSelector::kStart, SampleSelector::kTail};
  if (kind == FileKind::DosExecutable || kind == FileKind::PeExecutable) return kExecutable;
  return kOther;
}

// A check value as a region ending in a non-zero byte yields it.
std::uint32_t RandomCheckValue(RandomSource& random) {
  // Index 0 is left out because that entry of a CRC-32 table is zero.
  return engine::kCrc32Table[random.Between(1, 255)];
}

// The check value of a region ending in a non-zero byte other than `last`.
std::uint32_t CheckValueOtherThan(RandomSource& random, std::uint8_t last) {
  std::uint32_t byte = random.Between(1, last == 0 ? 255 : 254);
  if (last != 0 && byte >= last) ++byte;
  return engine::kCrc32Table[byte];
}

struct Anchor {
  SampleSelector sample;
  std::uint16_t offset;
};

// Region 2 lies in the same sample. A region 1 longer than the compared
// lead bytes ends in a byte they do not hold, so its check value is free to
// take any table entry, and the random lead bytes alone keep the record from
// matching. A shorter one is known whole: a few random bytes would match
// some file, so its check value is that of another last byte than its own.
// Such a record is indexed and tried like any other; only its check fails.
base::VirusRecord RandomRecord(RandomSource& random, FileKind kind, Anchor anchor,
                               std::uint16_t length1, std::size_t number) {
  base::VirusRecord record;
  record.verdict = random.Below(4) == 0 ? base::kSuspicionVerdict : 0;
  record.kind = engine::KindByte(kind);
  record.name = base::RecordName("Bench." + std::string(tools::KindWord(kind)) + "." +
                                 std::to_string(number));
  record.sample1 = base::SelectorByte(anchor.sample);
  record.offset1 = anchor.offset;
  record.length1 = length1;
  const std::span<std::uint8_t> region = std::span(record.leadBytes).subspan(1);
  random.Fill(region.first(std::min<std::size_t>(length1, region.size())));
  record.check1 = length1 <= kComparedLeadBytes ? CheckValueOtherThan(random, region[length1 - 1])
                                                : RandomCheckValue(random);
  record.sample2 = record.sample1;
  record.length2 = static_cast<std::uint16_t>(random.Between(1, kLongestRegion2));
  record.offset2 = static_cast<std::uint16_t>(random.Below(kSampleSize - record.length2 + 1));
  record.check2 = RandomCheckValue(random);
  return record;
}

// Picks one of the kind's samples and an offset at which `length1` bytes still fit into it.
Anchor RandomAnchor(RandomSource& random, FileKind kind, std::uint16_t length1) {
  const std::span<const SampleSelector> samples = SamplesOf(kind);
  const SampleSelector sample = samples[random.Below(static_cast<std::uint32_t>(samples.size()))];
  return {sample, static_cast<std::uint16_t>(random.Below(kSampleSize - length1 + 1))};
}

// The records after the shipped ones, `count` of them.
void AppendRandomRecords(AnchorShape shape, std::size_t count, std::vector<std::uint8_t>* content) {
  RandomSource random(shape == AnchorShape::kUniform ? 2 : 1);
  // The few hundred places of each kind that concentrated records share.
  std::vector<std::vector<Anchor>> places(kKinds.size());
  for (std::size_t k = 0; k < kKinds.size(); ++k) {
    for (std::uint32_t i = 0; i < kAnchorsPerKind; ++i) {
      places[k].push_back(RandomAnchor(random, kKinds[k], kLongestRegion1));
    }
  }
  content->reserve(content->size() + count * base::kRecordSize);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t kindIndex = random.Below(kKinds.size());
    const FileKind kind = kKinds[kindIndex];
    const std::uint16_t length1 = RandomRegion1Length(random);
    const Anchor anchor = shape == AnchorShape::kConcentrated
                              ? places[kindIndex][random.Below(kAnchorsPerKind)]
                              : RandomAnchor(random, kind, length1);
    const base::RecordBytes bytes = RandomRecord(random, kind, anchor, length1, i + 1).Encode();
    content->insert(content->end(), bytes.begin(), bytes.end());
  }
}

// The current date in UTC, which near midnight can differ from the local one.
base::BaseDate Today() {
  const std::chrono::year_month_day day{
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
  return {static_cast<std::uint16_t>(static_cast<int>(day.year())),
          static_cast<std::uint16_t>(static_cast<unsigned>(day.month())),
          static_cast<std::uint16_t>(static_cast<unsigned>(day.day()))};
}

// Names all that the base depends on: shape and size, generator version, source text and date. A
// base made yesterday therefore does not match today. std::hash may differ between standard
// libraries, which costs no more than a needless rebuild.
std::string StampText(const std::string& shippedSource, const BaseRecipe& recipe,
                      const base::BaseDate& date) {
  std::ostringstream text;
  text << BaseLabel(recipe) << " version " << kGeneratorVersion << " source "
       << std::hash<std::string>{}(shippedSource) << " date " << tools::FormatBaseDate(date)
       << "\n";
  return text.str();
}

// Reads the file's size from disk, so the file must exist. The decoded size is computed from the
// record count, not by decoding.
BaseFacts FactsOf(const std::string& baseFile, std::size_t records) {
  BaseFacts facts;
  facts.records = records;
  facts.fileBytes = fs::file_size(baseFile);
  facts.streamBytes = facts.fileBytes - base::kStreamOffset;
  facts.decodedBytes = records * base::kRecordSize;
  return facts;
}

}  // namespace

std::uint16_t RandomRegion1Length(RandomSource& random) {
  std::uint32_t draw = random.Below(100);
  for (const LengthBand& band : kRegion1Bands) {
    if (draw < band.share)
      return static_cast<std::uint16_t>(random.Between(band.shortest, band.longest));
    draw -= band.share;
  }
  return kRegion1Bands.back().longest;
}

// The label is also part of the stamp, so a changed wording makes existing bases be built again.
std::string BaseLabel(const BaseRecipe& recipe) {
  switch (recipe.shape) {
    case AnchorShape::kShippedOnly:
      return "shipped";
    case AnchorShape::kConcentrated:
      return std::to_string(recipe.records) + " concentrated";
    case AnchorShape::kUniform:
      return std::to_string(recipe.records) + " uniform";
  }
  return {};
}

bool WriteGeneratedBase(const std::string& shippedSource, const BaseRecipe& recipe,
                        const std::string& folder, BaseFacts* facts, std::string* error) {
  tools::BaseSource source;
  if (!tools::ParseBaseSource(shippedSource, "shipped source", &source, error)) return false;
  // A partial tail would shift every record after it.
  source.content.resize(source.content.size() / base::kRecordSize * base::kRecordSize);
  const std::size_t shipped = source.content.size() / base::kRecordSize;
  const std::size_t records = recipe.shape == AnchorShape::kShippedOnly ? shipped : recipe.records;
  // Besides reporting a request that is too small, this keeps `records - shipped` below from
  // wrapping around. For the shipped shape both are equal and recipe.records is ignored.
  if (records < shipped) {
    *error = "a generated base needs at least the " + std::to_string(shipped) + " shipped records";
    return false;
  }
  // Set before the stamp text is made, which reads this date, and before the header goes into the
  // base file and the control record.
  source.header.date = Today();

  const std::string baseFile = tools::JoinPath(folder, std::string(base::kMainBaseFileName));
  const std::string stamp = tools::JoinPath(folder, "base.stamp");
  const std::string stampText = StampText(shippedSource, recipe, *source.header.date);
  if (tools::FileExists(baseFile) && ReadWholeText(stamp) == stampText) {
    *facts = FactsOf(baseFile, records);
    return true;
  }
  if (recipe.shape != AnchorShape::kShippedOnly) {
    AppendRandomRecords(recipe.shape, records - shipped, &source.content);
  }
  std::vector<std::uint8_t> file;
  if (!base::MakeBaseFile(source.content, source.header, &file, error)) return false;
  // The control record is made from the finished file's bytes, so this has to happen before `file`
  // is moved into the list below.
  const base::ControlRecordBytes control = base::MakeControlRecord(file, source.header);
  std::vector<tools::PendingFile> files;
  files.push_back({baseFile, std::move(file)});
  files.push_back({tools::JoinPath(folder, std::string(base::kControlFileName)),
                   std::vector<std::uint8_t>(control.begin(), control.end())});
  files.push_back({stamp, std::vector<std::uint8_t>(stampText.begin(), stampText.end())});
  // The facts are filled in only after the write succeeded, because they need the file's size on
  // disk.
  if (!tools::WriteFilesTogether(files, error)) return false;
  *facts = FactsOf(baseFile, records);
  return true;
}

}  // namespace zorv::bench
