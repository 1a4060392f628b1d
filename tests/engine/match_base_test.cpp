// The pass over the whole base, which reads only the records of the file's
// kind, against a reference loop that reads the base record by record from
// its start and tries every record of the file's kind.
#include "engine/match_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/match_record.h"
#include "file_images.h"
#include "record_builder.h"

namespace zorv::engine {
namespace {

using base::kRecordSize;
using base::RecordBytes;
using base::SampleSelector;
using base::VirusRecord;
using Bytes = std::vector<std::uint8_t>;

constexpr FileKind kFileKinds[] = {FileKind::Plain,       FileKind::DosExecutable,
                                   FileKind::PeExecutable, FileKind::BatchScript,
                                   FileKind::VbsScript,    FileKind::IniScript,
                                   FileKind::Data};

// The pass as a plain reader of the stream: clear and rewind, then read
// records one after another, trying each of the file's kind, until
// `recordCount` records have been read or a read has failed.
std::string ReferencePass(base::VirusBase& base, std::int32_t recordCount, FileKind kind,
                          const SampleBuffers& samples) {
  base.ClearError();
  base.Rewind();
  RecordBytes record;
  std::int32_t recordsRead = 0;
  do {
    base.ReadRecord(record);
    ++recordsRead;
    const VirusRecord decoded = VirusRecord::Decode(record.data());
    if (decoded.kind == KindByte(kind)) {
      std::string verdict = MatchRecord(decoded, samples);
      if (!verdict.empty()) return verdict;
    }
  } while (recordsRead != recordCount && !base.failed());
  return {};
}

// Appends `stream` as consecutive base files that end at `fileEnds` (byte
// offsets, ascending, the last one the stream's size). Returns the record
// count the loader gives them: the whole records of each file, summed.
std::int32_t AppendAsFiles(base::VirusBase& base, const Bytes& stream,
                           const std::vector<std::size_t>& fileEnds) {
  std::int32_t recordCount = 0;
  std::size_t start = 0;
  for (const std::size_t end : fileEnds) {
    base.Append(stream.data() + start, end - start);
    recordCount += static_cast<std::int32_t>((end - start) / kRecordSize);
    start = end;
  }
  return recordCount;
}

void Put(Bytes& stream, const RecordBytes& record) {
  stream.insert(stream.end(), record.begin(), record.end());
}

class MatchBaseTest : public ::testing::Test {
 protected:
  MatchBaseTest() : samples_(std::make_unique<SampleBuffers>()) {
    samples_->startSample = testing::SampleOf(testing::Patterned(kSampleSize, 1));
    samples_->entrySample = testing::SampleOf(testing::Patterned(kSampleSize, 2));
    samples_->tailSample = testing::SampleOf(testing::Patterned(kSampleSize, 3));
  }

  // A record of `kind` that matches the file's start sample.
  [[nodiscard]] RecordBytes Matching(FileKind kind, std::string_view name) const {
    return testing::RecordMatching(samples_->startSample, kind, SampleSelector::kStart, 2, 12, 20,
                                   4, name)
        .Encode();
  }

  std::unique_ptr<SampleBuffers> samples_;
  base::VirusBase base_;
};

TEST_F(MatchBaseTest, FirstMatchInBaseOrderWinsAcrossKindsAndBaseFiles) {
  Bytes stream;
  Put(stream, Matching(FileKind::VbsScript, "Vbs.First"));
  Put(stream, VirusRecord{.kind = KindByte(FileKind::Plain), .name = "Plain.Unmatched", .check1 = 5}.Encode());
  Put(stream, Matching(FileKind::Plain, "Plain.First"));  // straddles the two base files
  Put(stream, Matching(FileKind::VbsScript, "Vbs.Second"));
  Put(stream, Matching(FileKind::Plain, "Plain.Second"));
  const std::int32_t recordCount = AppendAsFiles(base_, stream, {2 * kRecordSize + 40, stream.size()});
  ASSERT_EQ(recordCount, 4);  // 2 whole records in the first file, 2 in the second

  const struct {
    FileKind kind;
    std::string_view expected;
  } cases[] = {
      {FileKind::Plain, ": infected Plain.First"},
      {FileKind::VbsScript, ": infected Vbs.First"},
      {FileKind::PeExecutable, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(MatchBase(base_, BaseIndex(base_), recordCount, c.kind, *samples_), c.expected);
  }
}

TEST_F(MatchBaseTest, RecordPastTheCountNeverMatches) {
  // Two base files: one record and 60 bytes, then the other 38 bytes of the
  // straddling record and one record. The loader counts one whole record in
  // each, so the third record of the stream is past the count although it
  // is whole in its own file.
  Bytes stream;
  Put(stream, VirusRecord{.kind = KindByte(FileKind::Plain), .name = "Plain.Unmatched", .check1 = 5}.Encode());
  Put(stream, VirusRecord{.kind = KindByte(FileKind::Plain), .name = "Plain.Straddling", .check1 = 5}.Encode());
  Put(stream, Matching(FileKind::Plain, "Plain.Late"));
  const std::int32_t loaded = AppendAsFiles(base_, stream, {kRecordSize + 60, stream.size()});
  ASSERT_EQ(loaded, 2);

  const struct {
    std::int32_t recordCount;
    std::string_view expected;
  } cases[] = {
      {loaded, ""}, {1, ""}, {3, ": infected Plain.Late"}, {4, ": infected Plain.Late"},
      {0, ": infected Plain.Late"}, {-1, ": infected Plain.Late"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recordCount);
    EXPECT_EQ(MatchBase(base_, BaseIndex(base_), c.recordCount, FileKind::Plain, *samples_), c.expected);
  }
}

TEST_F(MatchBaseTest, AgreesWithTheReferenceLoopOnRandomBases) {
  std::mt19937 rng(20240);
  auto below = [&rng](std::size_t bound) { return static_cast<std::size_t>(rng() % bound); };
  // Record kinds: those of files, and two no file has.
  constexpr FileKind kRecordKinds[] = {FileKind::Plain,       FileKind::DosExecutable,
                                       FileKind::PeExecutable, FileKind::BatchScript,
                                       FileKind::VbsScript,    FileKind::IniScript,
                                       FileKind::Data,         FileKind{3},
                                       FileKind{255}};
  constexpr SampleSelector kSelectors[] = {SampleSelector::kStart, SampleSelector::kEntry,
                                           SampleSelector::kTail};
  const Sample* const selected[] = {&samples_->startSample, &samples_->entrySample,
                                    &samples_->tailSample};
  int verdicts = 0;
  int misses = 0;
  int cutByCount = 0;  // the reference found nothing, though a later record matches

  for (int trial = 0; trial < 300; ++trial) {
    base_.Release();  // one base object throughout: what it indexed must go with it
    const std::size_t chunks = below(40);
    Bytes stream;
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
      const FileKind kind = kRecordKinds[below(std::size(kRecordKinds))];
      std::string name = "R";
      name += std::to_string(chunk);
      if (below(4) == 0) {
        const std::size_t which = below(std::size(kSelectors));
        const auto offset1 = static_cast<std::uint16_t>(below(10000));
        const auto length1 = static_cast<std::uint16_t>(1 + below(200));
        const auto offset2 = static_cast<std::uint16_t>(below(10000));
        const auto length2 = static_cast<std::uint16_t>(1 + below(200));
        Put(stream, testing::RecordMatching(*selected[which], kind, kSelectors[which], offset1,
                                            length1, offset2, length2, name)
                        .Encode());
      } else {
        RecordBytes noise;
        for (std::uint8_t& byte : noise) byte = static_cast<std::uint8_t>(rng());
        VirusRecord record = VirusRecord::Decode(noise.data());
        record.kind = KindByte(kind);
        Put(stream, record.Encode());
      }
    }
    const std::size_t tail = below(kRecordSize);  // the last file's partial record
    for (std::size_t i = 0; i < tail; ++i) stream.push_back(static_cast<std::uint8_t>(rng()));

    // Up to three base files, cut anywhere: a cut inside a record makes it
    // straddle two files.
    std::vector<std::size_t> fileEnds;
    for (std::size_t cut = below(3); cut > 0; --cut) fileEnds.push_back(below(stream.size() + 1));
    fileEnds.push_back(stream.size());
    std::sort(fileEnds.begin(), fileEnds.end());
    const std::int32_t loaded = AppendAsFiles(base_, stream, fileEnds);
    const BaseIndex index(base_);

    const auto whole = static_cast<std::int32_t>(chunks);
    const std::int32_t recordCounts[] = {
        loaded, -1, 0, 1, std::max(whole - 1, 1), whole, whole + 3,
        1 + static_cast<std::int32_t>(below(chunks + 3))};
    for (const std::int32_t recordCount : recordCounts) {
      for (const FileKind kind : kFileKinds) {
        SCOPED_TRACE(::testing::Message() << "trial " << trial << ", recordCount " << recordCount
                                          << ", kind " << static_cast<int>(kind));
        const std::string expected = ReferencePass(base_, recordCount, kind, *samples_);
        if (trial % 2 == 0) {  // a base left in the error state by an earlier reader
          RecordBytes spare;
          while (base_.ReadRecord(spare)) {
          }
        }
        EXPECT_EQ(MatchBase(base_, index, recordCount, kind, *samples_), expected);
        RecordBytes first;
        EXPECT_EQ(base_.ReadRecord(first), chunks > 0);  // left cleared and rewound
        if (!expected.empty()) {
          ++verdicts;
        } else {
          ++misses;
          cutByCount += !ReferencePass(base_, -1, kind, *samples_).empty();
        }
      }
    }
  }
  // The random bases gave every outcome often enough to mean something.
  EXPECT_GT(verdicts, 2000);
  EXPECT_GT(misses, 2000);
  EXPECT_GT(cutByCount, 300);
}

}  // namespace
}  // namespace zorv::engine
