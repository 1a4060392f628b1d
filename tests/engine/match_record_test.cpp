// The check values and MatchRecord, condition by condition: one record that
// matches, then one change per case.
#include "engine/match_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "engine/crc32.h"
#include "record_builder.h"

namespace zorv::engine {
namespace {

using base::SampleSelector;
using base::SelectorByte;
using base::VirusRecord;
using testing::ReferenceCheckValue;

// Spot-checks the two ends of the table and entry 1. The nine-digit run below then goes through
// Crc32Step itself, so a wrong step fails here even when these three entries are right.
TEST(Crc32Test, TableIsTheStandardReflectedTable) {
  EXPECT_EQ(kCrc32Table[0], 0x00000000u);
  EXPECT_EQ(kCrc32Table[1], 0x77073096u);
  EXPECT_EQ(kCrc32Table[255], 0x2D02EF8Du);
  // With the usual inversions the steps give the CRC-32 check value.
  std::uint32_t reg = 0xFFFFFFFF;
  for (char c : std::string_view("123456789")) reg = Crc32Step(reg, static_cast<std::uint8_t>(c));
  EXPECT_EQ(~reg, 0xCBF43926u);
}

// The bytes set below are each the last byte of some region, except sample[25], which lies inside
// one. The region of 10 bytes at 0 ends on index 9, which holds 0x01, so its value is table entry
// 1.
TEST(Crc32Test, RegionCheckValueDependsOnTheLastByteAlone) {
  Sample sample{};
  sample[9] = 0x01;
  sample[19] = 0xFF;
  sample[29] = 0xFF;
  sample[25] = 0x42;
  EXPECT_EQ(RegionCheckValue(sample, 0, 10), 0x77073096u);
  EXPECT_EQ(RegionCheckValue(sample, 15, 5), 0x2D02EF8Du);
  // The regions end on indexes 29 and 19, both 0xFF. Their lengths differ and the first also holds
  // 0x42 at index 25, yet the values must be equal.
  EXPECT_EQ(RegionCheckValue(sample, 20, 10), RegionCheckValue(sample, 0, 20));
  // An empty region has no last byte and gives 0, the same value as a region ending on 0x00. That
  // is why 0 can't count as a match for region 1.
  EXPECT_EQ(RegionCheckValue(sample, 9, 0), 0u);
  EXPECT_EQ(RegionCheckValue(sample, 0, 9), 0u);  // ends on 0x00
}

// Holds one set of samples and builds records cut from it, so a test can change a single field or
// byte and see whether the verdict changes.
class MatchRecordTest : public ::testing::Test {
 protected:
  MatchRecordTest() : samples_(std::make_unique<SampleBuffers>()) {
    for (std::size_t i = 0; i < kSampleSize; ++i) {
      // The 1 + keeps 0x00 out of all three samples, so a region ends on 0x00 only where a case
      // writes one. The different steps and moduli make the samples disagree: at index 100 the
      // start sample holds 101 and the entry sample 195, so a record of one fails on the other.
      samples_->startSample[i] = static_cast<std::uint8_t>(1 + i % 251);
      samples_->entrySample[i] = static_cast<std::uint8_t>(1 + (i * 7) % 253);
      samples_->tailSample[i] = static_cast<std::uint8_t>(1 + (i * 13) % 241);
    }
  }

  // A record that matches the start sample: region 1 of 30 bytes at 100,
  // region 2 of 8 bytes at 5000.
  [[nodiscard]] VirusRecord Matching() const {
    // Region 1 covers indexes 100 to 129 and region 2 indexes 5000 to 5007. The cases below write
    // to these indexes directly, so they must move with the numbers here.
    return testing::RecordMatching(samples_->startSample, FileKind::Plain, SampleSelector::kStart,
                                   100, 30, 5000, 8, "Test.Virus");
  }

  // Matches the record as the base holds it: encoded, then decoded.
  std::string Match(const VirusRecord& fields) const {
    const base::RecordBytes bytes = fields.Encode();
    return VerdictText(MatchRecord(VirusRecord::Decode(bytes.data()), *samples_));
  }

  std::unique_ptr<SampleBuffers> samples_;
};

// A case matches when the verdict text is not empty. The text starts with a fixed prefix, so even
// a record without a name would count as a match.
TEST_F(MatchRecordTest, EachConditionDecides) {
  struct Case {
    const char* what;
    std::function<void(VirusRecord&, SampleBuffers&)> change;
    bool matches;
  };
  // leadBytes[0] must be zero, leadBytes[1] to [19] are compared with sample indexes 100 to 118,
  // and leadBytes[20], which belongs to index 119, is not compared. Past that, only index 129
  // counts, through check1; this is why a change at 125 still matches.
  const Case cases[] = {
      {"unchanged", [](VirusRecord&, SampleBuffers&) {}, true},
      {"sample selector 2", [](VirusRecord& r, SampleBuffers&) { r.sample1 = r.sample2 = 2; }, false},
      {"sample selector 4", [](VirusRecord& r, SampleBuffers&) { r.sample1 = r.sample2 = 4; }, false},
      {"entry sample selected",
       [](VirusRecord& r, SampleBuffers&) { r.sample1 = r.sample2 = SelectorByte(SampleSelector::kEntry); },
       false},
      {"check1 wrong", [](VirusRecord& r, SampleBuffers&) { r.check1 ^= 1; }, false},
      {"check1 zero", [](VirusRecord& r, SampleBuffers&) { r.check1 = 0; }, false},
      {"region 1 ends on 0x00",
       [](VirusRecord& r, SampleBuffers& s) { s.startSample[129] = 0; r.check1 = 0; }, false},
      {"length1 zero", [](VirusRecord& r, SampleBuffers&) { r.length1 = 0; }, false},
      {"lead byte 63 set", [](VirusRecord& r, SampleBuffers&) { r.leadBytes[0] = 1; }, false},
      {"lead byte 82 differs", [](VirusRecord& r, SampleBuffers&) { r.leadBytes[19] ^= 1; }, false},
      {"lead byte 83 differs", [](VirusRecord& r, SampleBuffers&) { r.leadBytes[20] ^= 0xFF; }, true},
      {"region byte 20 differs (byte 83's)",
       [](VirusRecord&, SampleBuffers& s) { s.startSample[119] ^= 0xFF; }, true},
      {"region byte 19 differs (byte 82's)",
       [](VirusRecord&, SampleBuffers& s) { s.startSample[118] ^= 0xFF; }, false},
      {"region 1 middle beyond the lead differs",
       [](VirusRecord&, SampleBuffers& s) { s.startSample[125] ^= 0xFF; }, true},
      {"check2 wrong", [](VirusRecord& r, SampleBuffers&) { r.check2 ^= 1; }, false},
      {"check2 zero", [](VirusRecord& r, SampleBuffers&) { r.check2 = 0; }, false},
      {"length2 zero with check2 1",
       [](VirusRecord& r, SampleBuffers&) { r.length2 = 0; r.check2 = 1; }, false},
      {"region 2 ends on 0x00, check2 1",
       [](VirusRecord& r, SampleBuffers& s) { s.startSample[5007] = 0; r.check2 = 1; }, true},
      {"region 2 in another sample, check2 1",
       [](VirusRecord& r, SampleBuffers&) { r.sample2 = SelectorByte(SampleSelector::kTail); r.check2 = 1; }, true},
      {"region 2 in another sample, check2 of its bytes",
       [](VirusRecord& r, SampleBuffers&) { r.sample2 = SelectorByte(SampleSelector::kTail); }, false},
      {"region 2 in another sample past the sample's end",
       [](VirusRecord& r, SampleBuffers&) {
         // Region 2 in a sample other than region 1's is expected to count as 1 without its bounds
         // being tested: 10240 + 8 lies wholly past the end, yet check2 of 1 matches.
         r.sample2 = SelectorByte(SampleSelector::kEntry);
         r.offset2 = 10240;
         r.check2 = 1;
       }, true},
      {"region 1 ends at the sample's end",
       [](VirusRecord& r, SampleBuffers& s) {
         // 10200 + 40 is 10240, exactly the sample's length, so the last byte read is index 10239.
         r = testing::RecordMatching(s.startSample, FileKind::Plain, SampleSelector::kStart, 10200,
                                     40, 5000, 8, "Test.Virus");
       }, true},
      // Past the end the check values are set to what the byte after the
      // sample would give, so only the bounds test can refuse the record.
      {"region 1 one byte past the sample's end",
       [](VirusRecord& r, SampleBuffers& s) {
         // 10201 + 40 is 10241, one too many. The 20 lead bytes come from indexes 10201 to 10220,
         // still inside the sample, so they agree and can't be the reason for the refusal.
         r.offset1 = 10201;
         r.length1 = 40;
         std::copy_n(s.startSample.begin() + 10201, 20, r.leadBytes.begin() + 1);
         r.check1 = ReferenceCheckValue(s.entrySample[0]);
       }, false},
      {"region 2 one byte past the sample's end",
       [](VirusRecord& r, SampleBuffers& s) {
         r.offset2 = 10233;
         r.check2 = ReferenceCheckValue(s.entrySample[0]);
       }, false},
      {"region 2 ends at the sample's end",
       [](VirusRecord& r, SampleBuffers& s) {
         r.offset2 = 10232;
         r.check2 = ReferenceCheckValue(s.startSample[10239]);
       }, true},
  };
  const VirusRecord base = Matching();
  // Some cases write into the shared samples, so they are copied back after each case; otherwise
  // one case's change would decide the next.
  const SampleBuffers original = *samples_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirusRecord record = base;
    c.change(record, *samples_);
    EXPECT_EQ(!Match(record).empty(), c.matches);
    if (c.matches) {
      // Checked in one direction only: a record that matches these samples must not be ruled out,
      // while one that fails here may still match others.
      EXPECT_TRUE(CanMatchSomeSamples(record));
    }
    *samples_ = original;
  }
}

// CanMatchSomeSamples sees the record alone, so false has to hold whatever the samples contain.
// True means only that the record isn't ruled out: the 6-byte case keeps the check1 of byte 130
// while its sixth lead byte is 106, and true is still expected.
TEST_F(MatchRecordTest, KnowsTheRecordsThatNoSamplesMatch) {
  // The XOR of two table entries is again an entry, so this value could be in the table only if 1
  // were an entry, and it isn't.
  const std::uint32_t notACheckValue = kCrc32Table[5] ^ 1;
  // Region 1 cut to `length` bytes, the lead bytes after them zero.
  auto shorten = [](VirusRecord& r, std::uint16_t length) {
    // The length must be at most 20, or the fill would start past the end of leadBytes. check1 and
    // region 2 stay as they were.
    r.length1 = length;
    std::fill(r.leadBytes.begin() + 1 + length, r.leadBytes.end(), 0);
  };
  const struct {
    const char* what;
    std::function<void(VirusRecord&)> change;
    bool canMatch;
  } cases[] = {
      {"unchanged", [](VirusRecord&) {}, true},
      {"another sample selected",
       [](VirusRecord& r) { r.sample1 = r.sample2 = SelectorByte(SampleSelector::kTail); }, true},
      {"sample selector 2", [](VirusRecord& r) { r.sample1 = r.sample2 = 2; }, false},
      {"sample selector 200", [](VirusRecord& r) { r.sample1 = r.sample2 = 200; }, false},
      {"check1 zero", [](VirusRecord& r) { r.check1 = 0; }, false},
      {"check1 of another last byte", [](VirusRecord& r) { r.check1 = kCrc32Table[77]; }, true},
      {"check1 of no byte", [&](VirusRecord& r) { r.check1 = notACheckValue; }, false},
      {"length1 zero", [](VirusRecord& r) { r.length1 = 0; }, false},
      {"length2 zero", [](VirusRecord& r) { r.length2 = 0; r.check2 = 1; }, false},
      {"lead byte 63 set", [](VirusRecord& r) { r.leadBytes[0] = 1; }, false},
      {"region 1 of 6 bytes", [&](VirusRecord& r) { shorten(r, 6); }, true},
      {"region 1 of 6 bytes, padding byte 70 set",
       [&](VirusRecord& r) { shorten(r, 6); r.leadBytes[7] = 1; }, false},
      {"region 1 of 5 bytes, byte 82 set",
       [&](VirusRecord& r) { shorten(r, 5); r.leadBytes[19] = 1; }, false},
      {"region 1 of 5 bytes, byte 83 set (never compared)",
       [&](VirusRecord& r) { shorten(r, 5); r.leadBytes[20] = 1; }, true},
      {"region 1 ends at the sample's end", [](VirusRecord& r) { r.offset1 = 10210; }, true},
      {"region 1 past the sample's end", [](VirusRecord& r) { r.offset1 = 10211; }, false},
      {"region 2 past the sample's end", [](VirusRecord& r) { r.offset2 = 10233; }, false},
      {"check2 zero", [](VirusRecord& r) { r.check2 = 0; }, false},
      {"check2 one", [](VirusRecord& r) { r.check2 = 1; }, true},
      {"check2 of no byte", [&](VirusRecord& r) { r.check2 = notACheckValue; }, false},
      {"region 2 in another sample, check2 1",
       [](VirusRecord& r) { r.sample2 = SelectorByte(SampleSelector::kTail); r.check2 = 1; }, true},
      {"region 2 in another sample, check2 of a byte",
       [](VirusRecord& r) { r.sample2 = SelectorByte(SampleSelector::kTail); }, false},
      {"region 2 in no sample and past any end, check2 1",
       [](VirusRecord& r) { r.sample2 = 9; r.offset2 = 65535; r.check2 = 1; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new record for each case is enough here, since the changes can't reach the samples.
    VirusRecord record = Matching();
    c.change(record);
    EXPECT_EQ(CanMatchSomeSamples(record), c.canMatch);
  }
}

TEST_F(MatchRecordTest, ShortRegionOneNeedsZeroLeadPadding) {
  VirusRecord record = testing::RecordMatching(samples_->startSample, FileKind::Plain,
                                               SampleSelector::kStart, 300, 5, 301, 3, "Short");
  // Index 305, just after the region, holds 55, while leadBytes[6] is zero. The match shows that
  // lead bytes past a short region are compared with zero, not with the sample. Region 2, indexes
  // 301 to 303, lies inside region 1, which is allowed.
  EXPECT_EQ(Match(record), ": infected Short");
  record.leadBytes[6] = 0x11;  // record byte 69, past the five region bytes
  EXPECT_EQ(Match(record), "");
}

// MatchRecord is given no file kind, so the kinds named here don't affect the result; comparing
// them is left to the pass over the base. Region 2 of the last record ends exactly at the sample's
// end, 10000 + 240.
TEST_F(MatchRecordTest, EverySampleCanBeSelected) {
  EXPECT_EQ(Match(testing::RecordMatching(samples_->entrySample, FileKind::DosExecutable,
                                          SampleSelector::kEntry, 40, 25, 900, 3, "E")),
            ": infected E");
  EXPECT_EQ(Match(testing::RecordMatching(samples_->tailSample, FileKind::PeExecutable,
                                          SampleSelector::kTail, 9000, 64, 10000, 240, "T")),
            ": infected T");
}

// Only 11 gives a suspicion. Its neighbour 12 and 0x0B00, which has 11 in the high byte, both read
// as infected, so the whole 16-bit value counts. An empty name still leaves the prefix, which
// keeps a match distinct from the empty text of no match.
TEST_F(MatchRecordTest, VerdictAndNameMakeTheText) {
  VirusRecord record = Matching();
  const struct {
    std::uint16_t verdict;
    std::string_view name;
    std::string_view expected;
  } cases[] = {
      {base::kSuspicionVerdict, "Test.Virus", ": suspicion Test.Virus"},
      {0, "Test.Virus", ": infected Test.Virus"},
      {1, "Test.Virus", ": infected Test.Virus"},
      {12, "Test.Virus", ": infected Test.Virus"},
      {0x0B00, "Test.Virus", ": infected Test.Virus"},
      {0, "", ": infected "},
      {11, "", ": suspicion "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verdict);
    record.verdict = c.verdict;
    record.name = c.name;
    EXPECT_EQ(Match(record), c.expected);
  }
}

}  // namespace
}  // namespace zorv::engine
