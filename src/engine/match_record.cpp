#include "engine/match_record.h"

#include <algorithm>
#include <array>

#include "engine/crc32.h"

namespace zorv::engine {
namespace {

// The lead array's compared bytes: byte 0 stays 0x00, bytes 1 to 19 receive
// the first bytes of region 1.
constexpr std::size_t kLeadCompared = 20;

bool RegionFits(std::uint16_t offset, std::uint16_t length) {
  // Widened so that the sum cannot wrap at 16 bits; a region ending exactly at the sample's end
  // fits.
  return static_cast<std::size_t>(offset) + length <= kSampleSize;
}

}  // namespace

const Sample* SelectedSample(const SampleBuffers& samples, std::uint8_t selector) {
  switch (static_cast<base::SampleSelector>(selector)) {
    case base::SampleSelector::kStart:
      return &samples.startSample;
    case base::SampleSelector::kEntry:
      return &samples.entrySample;
    case base::SampleSelector::kTail:
      return &samples.tailSample;
  }
  return nullptr;
}

bool CanMatchSomeSamples(const base::VirusRecord& record) {
  if (!base::NamesASample(record.sample1) || record.check1 == 0 || record.length1 == 0 ||
      record.length2 == 0 || !RegionFits(record.offset1, record.length1) ||
      !IsRegionCheckValue(record.check1)) {
    return false;
  }
  // The lead array holds 0x00 at byte 0 and past the end of region 1.
  const std::size_t leadLength = std::min<std::size_t>(record.length1, kLeadCompared - 1);
  // With length1 4, lead bytes 5 to 19 must be zero.
  if (record.leadBytes[0] != 0 ||
      !std::all_of(record.leadBytes.begin() + 1 + leadLength,
                   record.leadBytes.begin() + kLeadCompared,
                   [](std::uint8_t byte) { return byte == 0; })) {
    return false;
  }
  // Region 2 yields 1 where it ends on 0x00 or is not read.
  if (record.sample2 != record.sample1) return record.check2 == 1;
  return RegionFits(record.offset2, record.length2) &&
         (record.check2 == 1 || (record.check2 != 0 && IsRegionCheckValue(record.check2)));
}

ScanResult MatchRecord(const base::VirusRecord& record, const SampleBuffers& samples) {
  const Sample* sample = SelectedSample(samples, record.sample1);
  if (sample == nullptr || record.check1 == 0 || record.length2 == 0 ||
      !RegionFits(record.offset1, record.length1)) {
    return {};
  }
  if (RegionCheckValue(*sample, record.offset1, record.length1) != record.check1) return {};

  std::array<std::uint8_t, kLeadCompared> lead{};
  const std::size_t leadLength = std::min<std::size_t>(record.length1, kLeadCompared - 1);
  std::copy_n(sample->begin() + record.offset1, leadLength, lead.begin() + 1);
  if (!std::equal(lead.begin(), lead.end(), record.leadBytes.begin())) return {};

  std::uint32_t second = 0;
  if (record.sample2 == record.sample1) {
    if (!RegionFits(record.offset2, record.length2)) return {};
    second = RegionCheckValue(*sample, record.offset2, record.length2);
  }
  if (second == 0) second = 1;
  if (second != record.check2) return {};

  return {record.verdict == base::kSuspicionVerdict ? Finding::kSuspicious : Finding::kInfected,
          std::string(record.NameText())};
}

}  // namespace zorv::engine
