// An index of the base's records by the place in a file they look at, so
// that matching a file costs a look-up per place rather than a pass over
// every record of its kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/virus_base.h"
#include "common/parallel_slices.h"
#include "engine/file_kind.h"
#include "engine/sample_buffers.h"
#include "engine/scan_result.h"

namespace zorv::engine {

// A record looks at its sample at offset1 with its lead bytes, so the index
// files each record under an anchor: its kind, its sample, offset1 and how
// many of its lead bytes make its key (the first 16 of region 1, or fewer
// for a shorter region). Under an anchor the records are sorted by a 32-bit
// fingerprint of their key, each anchor with a small bit filter of those
// fingerprints. Matching a file reads the key at every anchor of the file's
// kind, in the order of the samples' bytes, and tries only the records whose
// fingerprint it finds there, with the full record matching rules; the
// anchors in the zeros that end a sample of a short file are passed over.
//
// The index holds record numbers, not records: the records stay in the base
// alone, and a candidate is read from there. Records that can match no file
// (see CanMatchSomeSamples) and records of kinds that no file gets are left
// out.
class BaseIndex {
 public:
  // The index of an empty base.
  BaseIndex() = default;
  // Builds the index on up to `threads` threads (the calling one among
  // them, the others started by `start`; without it on the calling thread
  // alone); the index is the same for any number.
  explicit BaseIndex(const base::VirusBase& base, std::size_t threads = 1,
                     const common::ThreadStart& start = nullptr);

  bool operator==(const BaseIndex&) const = default;

  // True when this is the index of `base` as it is now.
  [[nodiscard]] bool Indexes(const base::VirusBase& base) const {
    return base.contentStamp() == contentStamp_;
  }

  // The finding of the first record, in base order among the first
  // `recordsTried` whole records of `base`, that is of `kind` and matches
  // the samples; nothing found when none does. `base` is the base the index
  // was built from, unchanged since (Indexes(base)); its read position and
  // error state are not used.
  [[nodiscard]] ScanResult Match(const base::VirusBase& base, std::size_t recordsTried,
                                 FileKind kind, const SampleBuffers& samples) const;

  // The bytes the index takes in memory.
  [[nodiscard]] std::size_t MemoryBytes() const;

 private:
  // What a file's pass reads at every anchor, kept small: the pass reads all
  // anchors of the kind, and their filters, in order.
  struct Anchor {
    std::uint32_t firstFilterWord;
    std::uint16_t offset;
    std::uint8_t keyLength;
    std::uint8_t filterWordsLog2;  // the filter has 2^filterWordsLog2 words

    bool operator==(const Anchor&) const = default;
  };

  // The first record that matches so far: its number (the number of
  // records tried while there is none) and its finding.
  struct Found {
    std::size_t number;
    ScanResult result;
  };

  // True when the anchor's filter lets `fingerprint` pass.
  static bool FilterPasses(const std::uint32_t* filterWords, const Anchor& anchor,
                           std::uint32_t fingerprint);

  // Tries the records of `anchor` with `fingerprint` that come before the
  // one found so far, and keeps the first that matches. Kept out of the
  // pass over the anchors, which a filter lets through only now and then.
  [[gnu::noinline]] void TryRecords(std::uint32_t anchor, std::uint32_t fingerprint,
                                    const base::VirusBase& base, const SampleBuffers& samples,
                                    Found& found) const;

  std::uint64_t contentStamp_ = 0;
  // The anchors of every kind of kFileKinds and sample, in groups: the
  // anchors of the k-th kind's s-th sample (in base::kSampleSelectors) from
  // firstAnchor_[k * 3 + s] to the next group's, sorted by offset and key
  // length.
  std::vector<Anchor> anchors_;
  std::vector<std::uint32_t> firstAnchor_;
  std::vector<std::uint32_t> filterWords_;
  // Per anchor, and once more at the end: where its records begin among the
  // entries. Read, like the entries, only where a filter lets a key pass.
  std::vector<std::uint32_t> firstEntry_;
  // One entry per indexed record, grouped by anchor, sorted under each by
  // fingerprint and then by record number.
  std::vector<std::uint32_t> fingerprints_;
  std::vector<std::uint32_t> recordNumbers_;
};

}  // namespace zorv::engine
