#include "engine/base_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <iterator>
#include <utility>

#include "base/virus_record.h"
#include "common/parallel_slices.h"
#include "engine/match_record.h"

namespace zorv::engine {
namespace {

using base::kRecordSize;

// The lead bytes of a record that make its key; region 1 shorter than this
// makes a shorter key.
constexpr std::size_t kKeyBytes = 16;
constexpr std::size_t kSampleSlots = std::size(base::kSampleSelectors);
constexpr std::size_t kKindSlots = std::size(kFileKinds);
// One slot for every offset of every sample of every kind.
constexpr std::size_t kAnchorSlots = kKindSlots * kSampleSlots * kSampleSize;
// Filter bits per record: with two bits set per record, about one key in a
// hundred that is not there passes an anchor's filter.
constexpr std::size_t kFilterBitsPerRecord = 16;
constexpr std::size_t kFilterWordBits = 32;
// The anchors of a group from which looking for the zeros at the end of a
// sample costs less than matching the anchors in them would.
constexpr std::size_t kAnchorsWorthAZeroSearch = 64;
constexpr std::size_t kGroups = kKindSlots * kSampleSlots;
// Marks a kind, selector or record that has no slot.
constexpr std::size_t kNoSlot = ~std::size_t{0};
constexpr std::uint32_t kNoSlot32 = ~std::uint32_t{0};
// A base is cut into one slice for this many records, up to the threads
// given: a thread started for fewer would cost more than it saves.
constexpr std::size_t kRecordsPerSlice = 2048;

std::size_t KindSlot(std::uint8_t kindByte) {
  for (std::size_t k = 0; k < kKindSlots; ++k) {
    if (KindByte(kFileKinds[k]) == kindByte) return k;
  }
  return kNoSlot;
}

std::size_t SampleSlot(std::uint8_t selectorByte) {
  for (std::size_t s = 0; s < kSampleSlots; ++s) {
    if (base::SelectorByte(base::kSampleSelectors[s]) == selectorByte) return s;
  }
  return kNoSlot;
}

std::size_t KeyLength(const base::VirusRecord& record) {
  return std::min<std::size_t>(record.length1, kKeyBytes);
}

// The anchor slot of a record that can match some file of a kind that files
// have, kNoSlot for any other record.
std::size_t AnchorSlot(const base::VirusRecord& record) {
  const std::size_t kind = KindSlot(record.kind);
  if (kind == kNoSlot || !CanMatchSomeSamples(record)) return kNoSlot;
  return (kind * kSampleSlots + SampleSlot(record.sample1)) * kSampleSize + record.offset1;
}

// A 32-bit value of the `length` bytes at `key` (at most 16), cheap enough
// to be taken at every anchor of a file: two independent products whose high
// halves depend on every byte.
std::uint32_t Fingerprint(const std::uint8_t* key, std::size_t length) {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  if (length == kKeyBytes) {
    std::memcpy(&low, key, sizeof low);
    std::memcpy(&high, key + sizeof low, sizeof high);
  } else {
    std::uint8_t padded[kKeyBytes] = {};
    std::memcpy(padded, key, length);
    std::memcpy(&low, padded, sizeof low);
    std::memcpy(&high, padded + sizeof low, sizeof high);
  }
  return static_cast<std::uint32_t>((low * 0x9E3779B97F4A7C15u ^ high * 0xC2B2AE3D27D4EB4Fu) >> 32);
}

// The filter word of a fingerprint among an anchor's 2^`wordsLog2` words
// (its top bits), and the two different bits it sets there, which its low
// ten bits choose through a table.
std::uint32_t FilterWord(std::uint32_t fingerprint, std::uint8_t wordsLog2) {
  return static_cast<std::uint32_t>((std::uint64_t{fingerprint} << wordsLog2) >> 32);
}

constexpr std::array<std::uint32_t, 1024> MakeFilterBitPairs() {
  std::array<std::uint32_t, 1024> pairs{};
  for (std::uint32_t i = 0; i < pairs.size(); ++i) {
    const std::uint32_t first = i & 31;
    const std::uint32_t second = (first + 1 + (i >> 5) % 31) & 31;
    pairs[i] = std::uint32_t{1} << first | std::uint32_t{1} << second;
  }
  return pairs;
}

constexpr std::array<std::uint32_t, 1024> kFilterBitPairs = MakeFilterBitPairs();

std::uint32_t FilterBits(std::uint32_t fingerprint) { return kFilterBitPairs[fingerprint & 1023]; }

// Where the zeros at the end of a sample begin: after its last byte that is
// not 0x00 (0 for a sample of zeros).
std::size_t ZerosFrom(const Sample& sample) {
  std::size_t end = sample.size();
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  static_assert(kSampleSize % kWord == 0);
  while (end > 0) {
    std::uint64_t word;
    std::memcpy(&word, sample.data() + end - kWord, kWord);
    if (word != 0) break;
    end -= kWord;
  }
  while (end > 0 && sample[end - 1] == 0) --end;
  return end;
}

std::uint8_t FilterWordsLog2(std::size_t records) {
  const std::size_t words = (records * kFilterBitsPerRecord + kFilterWordBits - 1) / kFilterWordBits;
  return static_cast<std::uint8_t>(std::bit_width(words - 1));
}

}  // namespace

BaseIndex::BaseIndex(const base::VirusBase& base, std::size_t threads,
                     const common::ThreadStart& start)
    : contentStamp_(base.contentStamp()) {
  const std::size_t records = base.wholeRecords();
  const std::size_t slices =
      std::clamp<std::size_t>(records / kRecordsPerSlice, 1, std::max<std::size_t>(threads, 1));
  auto recordAt = [&base](std::size_t number) {
    return base::VirusRecord::Decode(base.data() + number * kRecordSize);
  };

  // The slot of every record, then the records of every slot counted.
  std::vector<std::uint32_t> slotOf(records);
  common::RunInSlices(slices, [&](std::size_t slice) {
    const auto [first, last] = common::SliceRange(records, slices, slice);
    for (std::size_t number = first; number < last; ++number) {
      const std::size_t slot = AnchorSlot(recordAt(number));
      slotOf[number] = slot == kNoSlot ? kNoSlot32 : static_cast<std::uint32_t>(slot);
    }
  }, start);
  std::vector<std::uint32_t> slotEnd(kAnchorSlots + 1, 0);
  for (const std::uint32_t slot : slotOf) {
    if (slot != kNoSlot32) ++slotEnd[slot + 1];
  }
  for (std::size_t slot = 0; slot < kAnchorSlots; ++slot) slotEnd[slot + 1] += slotEnd[slot];
  const std::size_t entries = slotEnd[kAnchorSlots];
  fingerprints_.resize(entries);
  recordNumbers_.resize(entries);
  std::vector<std::uint8_t> keyLengths(entries);

  // Each slice takes the slots of about as many entries as the others: it
  // places their records in base order with the length of their key, sorts
  // every slot by key length, fingerprint and record number, and counts the
  // anchors (each run of one key length in a slot is one) of every group.
  std::vector<std::size_t> firstSlot(slices + 1, kAnchorSlots);
  for (std::size_t slice = 0, slot = 0; slice < slices; ++slice) {
    const std::size_t entriesBefore = entries * slice / slices;
    while (slotEnd[slot] < entriesBefore) ++slot;
    firstSlot[slice] = slot;
  }
  std::vector<std::array<std::uint32_t, kGroups>> anchorsOfGroup(slices);
  common::RunInSlices(slices, [&](std::size_t slice) {
    const std::size_t first = firstSlot[slice];
    const std::size_t last = firstSlot[slice + 1];
    // The next free entry of each slot of the slice.
    std::vector<std::uint32_t> next(slotEnd.begin() + static_cast<std::ptrdiff_t>(first),
                                    slotEnd.begin() + static_cast<std::ptrdiff_t>(last));
    for (std::size_t number = 0; number < records; ++number) {
      const std::uint32_t slot = slotOf[number];
      if (slot < first || slot >= last) continue;
      const base::VirusRecord record = recordAt(number);
      const std::uint32_t entry = next[slot - first]++;
      const std::size_t keyLength = KeyLength(record);
      fingerprints_[entry] = Fingerprint(record.leadBytes.data() + 1, keyLength);
      recordNumbers_[entry] = static_cast<std::uint32_t>(number);
      keyLengths[entry] = static_cast<std::uint8_t>(keyLength);
    }
    std::array<std::uint32_t, kGroups>& counts = anchorsOfGroup[slice];
    counts.fill(0);
    std::vector<std::pair<std::uint64_t, std::uint32_t>> sorted;
    for (std::size_t slot = first; slot < last; ++slot) {
      const std::uint32_t begin = slotEnd[slot];
      const std::uint32_t end = slotEnd[slot + 1];
      if (end == begin) continue;  // most slots of most bases are empty
      sorted.clear();
      for (std::uint32_t entry = begin; entry < end; ++entry) {
        sorted.emplace_back(std::uint64_t{keyLengths[entry]} << 32 | fingerprints_[entry],
                            recordNumbers_[entry]);
      }
      std::sort(sorted.begin(), sorted.end());
      for (std::size_t i = 0; i < sorted.size(); ++i) {
        const std::uint32_t entry = begin + static_cast<std::uint32_t>(i);
        keyLengths[entry] = static_cast<std::uint8_t>(sorted[i].first >> 32);
        fingerprints_[entry] = static_cast<std::uint32_t>(sorted[i].first);
        recordNumbers_[entry] = sorted[i].second;
        counts[slot / kSampleSize] += i == 0 || keyLengths[entry] != keyLengths[entry - 1] ? 1 : 0;
      }
    }
  }, start);

  // The anchors of each slice go after those of the slices before it; each
  // slice writes its own.
  std::vector<std::uint32_t> sliceAnchors(slices + 1, 0);
  firstAnchor_.assign(kGroups + 1, 0);
  for (std::size_t slice = 0; slice < slices; ++slice) {
    std::uint32_t count = 0;
    for (std::size_t group = 0; group < kGroups; ++group) {
      count += anchorsOfGroup[slice][group];
      firstAnchor_[group + 1] += anchorsOfGroup[slice][group];
    }
    sliceAnchors[slice + 1] = sliceAnchors[slice] + count;
  }
  for (std::size_t group = 0; group < kGroups; ++group) firstAnchor_[group + 1] += firstAnchor_[group];
  anchors_.resize(sliceAnchors[slices]);
  firstEntry_.resize(sliceAnchors[slices] + 1);
  firstEntry_[sliceAnchors[slices]] = static_cast<std::uint32_t>(entries);
  common::RunInSlices(slices, [&](std::size_t slice) {
    std::uint32_t anchor = sliceAnchors[slice];
    for (std::size_t slot = firstSlot[slice]; slot < firstSlot[slice + 1]; ++slot) {
      for (std::uint32_t entry = slotEnd[slot]; entry < slotEnd[slot + 1]; ++entry) {
        if (entry != slotEnd[slot] && keyLengths[entry] == keyLengths[entry - 1]) continue;
        firstEntry_[anchor] = entry;
        anchors_[anchor++] = {.firstFilterWord = 0,
                              .offset = static_cast<std::uint16_t>(slot % kSampleSize),
                              .keyLength = keyLengths[entry],
                              .filterWordsLog2 = 0};
      }
    }
  }, start);

  // Every anchor's filter, sized to its records; each slice fills those of
  // its anchors.
  std::size_t words = 0;
  for (std::size_t a = 0; a < anchors_.size(); ++a) {
    anchors_[a].firstFilterWord = static_cast<std::uint32_t>(words);
    anchors_[a].filterWordsLog2 = FilterWordsLog2(firstEntry_[a + 1] - firstEntry_[a]);
    words += std::size_t{1} << anchors_[a].filterWordsLog2;
  }
  filterWords_.assign(words, 0);
  common::RunInSlices(slices, [&](std::size_t slice) {
    for (std::uint32_t a = sliceAnchors[slice]; a < sliceAnchors[slice + 1]; ++a) {
      const Anchor& anchor = anchors_[a];
      std::uint32_t* const filter = filterWords_.data() + anchor.firstFilterWord;
      for (std::uint32_t entry = firstEntry_[a]; entry < firstEntry_[a + 1]; ++entry) {
        filter[FilterWord(fingerprints_[entry], anchor.filterWordsLog2)] |= FilterBits(fingerprints_[entry]);
      }
    }
  }, start);
}

bool BaseIndex::FilterPasses(const std::uint32_t* filterWords, const Anchor& anchor,
                             std::uint32_t fingerprint) {
  const std::uint32_t bits = FilterBits(fingerprint);
  return (filterWords[anchor.firstFilterWord + FilterWord(fingerprint, anchor.filterWordsLog2)] &
          bits) == bits;
}

ScanResult BaseIndex::Match(const base::VirusBase& base, std::size_t recordsTried, FileKind kind,
                             const SampleBuffers& samples) const {
  assert(Indexes(base));
  const std::size_t kindSlot = KindSlot(KindByte(kind));
  if (kindSlot == kNoSlot || firstAnchor_.empty()) return {};
  const Sample* const bySlot[] = {&samples.startSample, &samples.entrySample, &samples.tailSample};
  static_assert(std::size(bySlot) == kSampleSlots);

  Found found{.number = recordsTried, .result = {}};
  // Plain pointers, which the pass keeps in registers.
  const Anchor* const anchors = anchors_.data();
  const std::uint32_t* const filterWords = filterWords_.data();
  for (std::size_t sampleSlot = 0; sampleSlot < kSampleSlots; ++sampleSlot) {
    const std::size_t group = kindSlot * kSampleSlots + sampleSlot;
    if (firstAnchor_[group] == firstAnchor_[group + 1]) continue;
    const Sample& sample = *bySlot[sampleSlot];
    // A file shorter than a sample leaves zeros at its end. A record whose
    // region 1 begins there ends there too, on 0x00, whose check value 0 no
    // record matches: the anchors from there on are passed over, where the
    // group has enough of them to be worth looking for the zeros.
    const bool manyAnchors = firstAnchor_[group + 1] - firstAnchor_[group] >= kAnchorsWorthAZeroSearch;
    const std::size_t zerosFrom = manyAnchors ? ZerosFrom(sample) : kSampleSize;
    const Anchor* const groupEnd = anchors + firstAnchor_[group + 1];
    const Anchor* const inZeros =
        std::partition_point(anchors + firstAnchor_[group], groupEnd,
                             [zerosFrom](const Anchor& anchor) { return anchor.offset < zerosFrom; });
    const auto lastAnchor = static_cast<std::uint32_t>(inZeros - anchors);
    for (std::uint32_t a = firstAnchor_[group]; a < lastAnchor; ++a) {
      const Anchor& anchor = anchors[a];
      const std::uint32_t fingerprint = Fingerprint(sample.data() + anchor.offset, anchor.keyLength);
      if (FilterPasses(filterWords, anchor, fingerprint)) {
        TryRecords(a, fingerprint, base, samples, found);
      }
    }
  }
  return std::move(found.result);
}

void BaseIndex::TryRecords(std::uint32_t anchor, std::uint32_t fingerprint,
                           const base::VirusBase& base, const SampleBuffers& samples,
                           Found& found) const {
  const auto first = fingerprints_.begin() + firstEntry_[anchor];
  const auto last = fingerprints_.begin() + firstEntry_[anchor + 1];
  for (auto at = std::lower_bound(first, last, fingerprint); at != last && *at == fingerprint;
       ++at) {
    const std::uint32_t number = recordNumbers_[static_cast<std::size_t>(at - fingerprints_.begin())];
    if (number >= found.number) return;  // the rest of the run comes later in the base
    ScanResult result =
        MatchRecord(base::VirusRecord::Decode(base.data() + number * kRecordSize), samples);
    if (result.found()) {
      found = {.number = number, .result = std::move(result)};
      return;
    }
  }
}

std::size_t BaseIndex::MemoryBytes() const {
  return anchors_.capacity() * sizeof(Anchor) +
         firstAnchor_.capacity() * sizeof(std::uint32_t) +
         filterWords_.capacity() * sizeof(std::uint32_t) +
         firstEntry_.capacity() * sizeof(std::uint32_t) +

         fingerprints_.capacity() * sizeof(std::uint32_t) +
         recordNumbers_.capacity() * sizeof(std::uint32_t);
}

}  // namespace zorv::engine
