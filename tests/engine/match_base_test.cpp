// The pass over the whole base through its index, against a reference loop
// that reads the base record by record from its start and tries every
// record of the file's kind.
#include "engine/match_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/match_record.h"
#include "file_images.h"
#include "platform/memory/memory_platform.h"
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
      std::string verdict = VerdictText(MatchRecord(decoded, samples));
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
    EXPECT_EQ(VerdictText(MatchBase(base_, BaseIndex(base_), recordCount, c.kind, *samples_)),
              c.expected);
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
    EXPECT_EQ(VerdictText(MatchBase(base_, BaseIndex(base_), c.recordCount, FileKind::Plain, *samples_)),
              c.expected);
  }
}

// Random bases for random files: most records are taken from the files' own
// samples, then many of them are spoilt in one field, so that the index must
// find the records that match, skip those that cannot, and pick the first in
// base order where several match one file.
class RandomBases {
 public:
  static constexpr std::size_t kFiles = 4;

  explicit RandomBases(std::uint32_t seed) : rng_(seed) {
    for (auto& file : files_) file = std::make_unique<SampleBuffers>();
  }

  [[nodiscard]] std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(rng_() % bound); }
  [[nodiscard]] const SampleBuffers& file(std::size_t f) const { return *files_[f]; }

  // New files. Bytes from a small alphabet (0x00 among them) make keys and
  // lead bytes that many places share; now and then a sample is all zeros,
  // and often it ends in zeros from some place on, as a short file leaves it.
  void NewFiles() {
    const std::size_t alphabets[] = {2, 3, 16, 256};
    const std::size_t alphabet = alphabets[Below(std::size(alphabets))];
    for (auto& file : files_) {
      for (Sample* sample : {&file->startSample, &file->entrySample, &file->tailSample}) {
        const std::size_t zerosFrom = Below(8) == 0 ? 0 : Below(2) == 0 ? 1 + Below(kSampleSize) : kSampleSize;
        for (std::size_t i = 0; i < kSampleSize; ++i) {
          (*sample)[i] = i < zerosFrom ? static_cast<std::uint8_t>(1 + Below(alphabet)) : 0;
        }
        if (alphabet < 256 && Below(2) == 0) {  // zeros inside as well
          for (std::size_t i = 0; i < zerosFrom; ++i) {
            if (Below(alphabet + 1) == 0) (*sample)[i] = 0;
          }
        }
      }
    }
  }

  // A record of a random kind taken from one of the files, or noise, or a
  // copy of an earlier record.
  // With `crowded`, most records are of one kind and the start sample of
  // the first file, so that they crowd one group of anchors.
  RecordBytes Record(const Bytes& stream, std::string_view name, bool crowded) {
    if (crowded && Below(8) != 0) {
      VirusRecord r = Derived(*files_[0], 0);
      r.kind = KindByte(FileKind::Plain);
      r.name = name;
      return r.Encode();
    }
    if (Below(8) == 0) return Noise();
    if (Below(8) == 0 && stream.size() >= kRecordSize) {  // a copy of an earlier record
      const std::size_t earlier = Below(stream.size() / kRecordSize) * kRecordSize;
      VirusRecord copy = VirusRecord::Decode(stream.data() + earlier);
      copy.name = name;
      return copy.Encode();
    }
    VirusRecord r = Derived(file(Below(kFiles)), Below(std::size(base::kSampleSelectors)));
    r.kind = KindByte(kFileKinds[Below(std::size(kFileKinds))]);
    r.name = name;
    return r.Encode();
  }

 private:
  // A record taken from sample `which` of `file`: it matches the file unless
  // its region 1 ends on 0x00; one time in two spoilt in one way.
  VirusRecord Derived(const SampleBuffers& file, std::size_t which) {
    const Sample& sample = *Selected(file, which);
    VirusRecord r;
    r.sample1 = r.sample2 = base::SelectorByte(base::kSampleSelectors[which]);
    r.length1 = static_cast<std::uint16_t>(Below(2) == 0 ? 1 + Below(20) : 1 + Below(300));
    r.offset1 = static_cast<std::uint16_t>(Below(kSampleSize - r.length1 + 1));
    if (Below(4) == 0) {  // region 1 ending next to the last byte that is not 0x00
      std::size_t last = kSampleSize;
      while (last > 0 && sample[last - 1] == 0) --last;
      // That byte alone, or a region ending on it, before it or after it.
      const std::size_t ends[] = {last, last, last - 1, last + 1};
      const std::size_t choice = Below(std::size(ends));
      const std::size_t end = std::clamp<std::size_t>(ends[choice], 1, kSampleSize);
      r.length1 = static_cast<std::uint16_t>(choice == 0 ? 1 : 1 + Below(std::min<std::size_t>(end, 30)));
      r.offset1 = static_cast<std::uint16_t>(end - r.length1);
    }
    r.length2 = static_cast<std::uint16_t>(1 + Below(300));
    r.offset2 = static_cast<std::uint16_t>(Below(kSampleSize - r.length2 + 1));
    r.check1 = testing::ReferenceCheckValue(sample[r.offset1 + r.length1 - 1]);
    r.check2 = CheckOrOne(sample[r.offset2 + r.length2 - 1]);
    std::copy_n(sample.begin() + r.offset1, std::min<std::size_t>(r.length1, 20), r.leadBytes.begin() + 1);
    if (Below(2) == 0) Spoil(r, sample);
    return r;
  }

  static const Sample* Selected(const SampleBuffers& samples, std::size_t which) {
    const Sample* const selected[] = {&samples.startSample, &samples.entrySample, &samples.tailSample};
    return selected[which];
  }
  // The check value a region ending in `last` gives: 0 counts as 1.
  static std::uint32_t CheckOrOne(std::uint8_t last) {
    return last == 0 ? 1 : testing::ReferenceCheckValue(last);
  }
  [[nodiscard]] std::uint8_t AnyByte() { return static_cast<std::uint8_t>(rng_()); }

  RecordBytes Noise() {
    RecordBytes noise;
    for (std::uint8_t& byte : noise) byte = AnyByte();
    return noise;
  }

  void Spoil(VirusRecord& r, const Sample& sample) {
    switch (Below(14)) {
      case 0: r.leadBytes[0] = static_cast<std::uint8_t>(1 + Below(255)); break;
      case 1: r.check1 = 0; break;
      case 2: r.length2 = 0; break;
      case 3: r.sample1 = Below(2) == 0 ? 2 : static_cast<std::uint8_t>(4 + Below(252)); break;
      case 4: {  // region 2 in another sample, or in none
        r.sample2 = Below(4) == 0 ? AnyByte() : base::SelectorByte(base::kSampleSelectors[Below(3)]);
        if (Below(2) == 0) r.check2 = 1;
        break;
      }
      case 5: {  // region 1 across the end of the sample
        r.length1 = static_cast<std::uint16_t>(1 + Below(40));
        r.offset1 = static_cast<std::uint16_t>(kSampleSize - r.length1 + 1 + Below(30));
        r.leadBytes.fill(0);
        for (std::size_t k = 0; k < std::min<std::size_t>(r.length1, 20); ++k) {
          if (r.offset1 + k < kSampleSize) r.leadBytes[1 + k] = sample[r.offset1 + k];
        }
        r.check1 = testing::ReferenceCheckValue(static_cast<std::uint8_t>(1 + Below(255)));
        break;
      }
      case 6: r.offset2 = static_cast<std::uint16_t>(kSampleSize - r.length2 + 1 + Below(30)); break;
      case 7: r.kind = Below(2) == 0 ? 3 : AnyByte(); break;
      case 8: r.leadBytes[20] = AnyByte(); break;  // never compared
      case 9: r.leadBytes[1 + Below(19)] = AnyByte(); break;
      case 10: r.check1 = testing::ReferenceCheckValue(AnyByte()); break;
      case 11: r.check2 = Below(2) == 0 ? 1 : testing::ReferenceCheckValue(AnyByte()); break;
      case 12: r.check1 = static_cast<std::uint32_t>(rng_()); break;
      default: r.length1 = static_cast<std::uint16_t>(1 + Below(20)); break;  // lead bytes kept
    }
  }

  std::mt19937 rng_;
  std::unique_ptr<SampleBuffers> files_[kFiles];
};

// The number of whole records of `kind` in the base that match the samples.
int MatchingRecords(const base::VirusBase& base, FileKind kind, const SampleBuffers& samples) {
  int matching = 0;
  for (std::size_t at = 0; at + kRecordSize <= base.size(); at += kRecordSize) {
    const VirusRecord record = VirusRecord::Decode(base.data() + at);
    matching += record.kind == KindByte(kind) && MatchRecord(record, samples).found();
  }
  return matching;
}

TEST_F(MatchBaseTest, AgreesWithTheReferenceLoopOnRandomBases) {
  RandomBases random(20240);
  int verdicts = 0;
  int misses = 0;
  int cutByCount = 0;   // the reference found nothing, though a later record matches
  int severalMatch = 0;  // more than one record of the kind matches the file

  for (int trial = 0; trial < 150; ++trial) {
    random.NewFiles();
    base_.Release();  // one base object throughout: what was indexed must go with it
    const bool crowded = trial % 4 == 3;
    const std::size_t records = crowded ? 100 + random.Below(100) : random.Below(60);
    Bytes stream;
    for (std::size_t r = 0; r < records; ++r) {
      Put(stream, random.Record(stream, "R" + std::to_string(r), crowded));
    }
    const std::size_t tail = random.Below(kRecordSize);  // the last file's partial record
    for (std::size_t i = 0; i < tail; ++i) stream.push_back(static_cast<std::uint8_t>(random.Below(256)));

    // Up to three base files, cut anywhere: a cut inside a record makes it
    // straddle two files.
    std::vector<std::size_t> fileEnds;
    for (std::size_t cut = random.Below(3); cut > 0; --cut) fileEnds.push_back(random.Below(stream.size() + 1));
    fileEnds.push_back(stream.size());
    std::sort(fileEnds.begin(), fileEnds.end());
    const std::int32_t loaded = AppendAsFiles(base_, stream, fileEnds);
    const BaseIndex index(base_);

    const auto whole = static_cast<std::int32_t>(records);
    const std::int32_t recordCounts[] = {
        loaded, -1, 0, 1, std::max(whole - 1, 1), whole + 3,
        1 + static_cast<std::int32_t>(random.Below(records + 3))};
    for (std::size_t f = 0; f < RandomBases::kFiles; ++f) {
      const SampleBuffers& samples = random.file(f);
      for (const FileKind kind : kFileKinds) {
        const int matching = MatchingRecords(base_, kind, samples);
        severalMatch += matching > 1;
        for (const std::int32_t recordCount : recordCounts) {
          SCOPED_TRACE(::testing::Message() << "trial " << trial << ", file " << f << ", recordCount "
                                            << recordCount << ", kind " << static_cast<int>(kind));
          const std::string expected = ReferencePass(base_, recordCount, kind, samples);
          if (trial % 2 == 0) {  // a base left in the error state by an earlier reader
            RecordBytes spare;
            while (base_.ReadRecord(spare)) {
            }
          }
          const bool failedBefore = base_.failed();
          EXPECT_EQ(VerdictText(MatchBase(base_, index, recordCount, kind, samples)), expected);
          EXPECT_EQ(base_.failed(), failedBefore);  // only read, whatever its state
          if (!expected.empty()) {
            ++verdicts;
          } else {
            ++misses;
            cutByCount += matching > 0;
          }
        }
      }
    }
  }
  // The random bases gave every outcome often enough to mean something.
  EXPECT_GT(verdicts, 2000);
  EXPECT_GT(misses, 2000);
  EXPECT_GT(cutByCount, 300);
  EXPECT_GT(severalMatch, 100);
}

// The slices of a build on several threads meet at slots, anchors and
// filters; wherever they meet, the index is the one a single thread builds.
TEST_F(MatchBaseTest, AnIndexBuiltOnSeveralThreadsIsTheOneThreadsIndex) {
  platform::MemoryPlatform platform;  // starts the threads of the build
  const common::ThreadStart start = [&](std::function<void()> body, std::thread* thread) {
    return platform.StartThread(std::move(body), thread);
  };
  RandomBases random(77);
  random.NewFiles();
  for (const std::size_t records : {0, 5, 2047, 6000, 40000}) {
    SCOPED_TRACE(::testing::Message() << records << " records");
    base_.Release();
    Bytes stream;
    for (std::size_t r = 0; r < records; ++r) {
      Put(stream, random.Record(stream, "R" + std::to_string(r), r % 3 == 0));
    }
    AppendAsFiles(base_, stream, {stream.size()});
    const BaseIndex alone(base_, 1);
    if (records > 1000) {
      EXPECT_GT(alone.MemoryBytes(), records * sizeof(std::uint32_t));
    }
    for (const std::size_t threads : {2, 3, 7, 32}) {
      EXPECT_TRUE(BaseIndex(base_, threads, start) == alone) << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace zorv::engine
