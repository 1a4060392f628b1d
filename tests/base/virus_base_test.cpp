/*
 * Checks the in-memory record base and the 98-byte record layout it hands out. The base test
 * appends raw bytes and reads them back in record-sized steps, passing through the error state
 * twice. The record tests decode byte arrays into fields and encode fields into bytes, mostly on
 * patterns where a byte's value gives away its position, so a shifted or swapped field shows up as
 * a wrong number.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <utility>

#include "base/virus_base.h"
#include "base/virus_record.h"

namespace zorv::base {
namespace {

// Values count up from `first` and wrap after 255: Filled(255) is 255, 0, 1 and so on.
RecordBytes Filled(std::uint8_t first) {
  RecordBytes r{};
  std::iota(r.begin(), r.end(), first);
  return r;
}

TEST(VirusBase, ReadsRecordsInOrderThenFailsWithZerosUntilTheErrorIsCleared) {
  VirusBase base;
  const RecordBytes a = Filled(1), b = Filled(101);
  base.Append(a.data(), a.size());
  base.Append(b.data(), b.size());
  const std::uint8_t tail[] = {9, 9, 9};
  base.Append(tail, sizeof tail);

  RecordBytes out{};
  EXPECT_FALSE(base.ReadRecord(out));  // appending leaves the position at the end
  EXPECT_TRUE(base.failed());
  base.Rewind();                       // no effect in the error state
  EXPECT_FALSE(base.ReadRecord(out));
  EXPECT_EQ(out, RecordBytes{});

  // Clearing comes first, since the rewind made in the error state was ignored and has to be
  // repeated.
  base.ClearError();
  base.Rewind();
  ASSERT_TRUE(base.ReadRecord(out));
  EXPECT_EQ(out, a);
  ASSERT_TRUE(base.ReadRecord(out));
  EXPECT_EQ(out, b);
  EXPECT_FALSE(base.ReadRecord(out));  // three bytes left: not a record
  // `out` held b before this call, so zeros prove that a failed read clears it.
  EXPECT_EQ(out, RecordBytes{});
  EXPECT_TRUE(base.failed());
  EXPECT_EQ(base.size(), 2 * kRecordSize + 3);

  base.Release();
  EXPECT_EQ(base.size(), 0u);
  EXPECT_FALSE(base.failed());
}

TEST(VirusRecord, DecodesEveryFieldLittleEndian) {
  const RecordBytes r = Filled(0);  // byte i holds i
  const VirusRecord v = VirusRecord::Decode(r.data());
  EXPECT_EQ(v.verdict, 0x0100);
  EXPECT_EQ(v.kind, 2);
  EXPECT_EQ(v.name.length, 3);
  EXPECT_EQ(v.name.text.front(), 4);
  EXPECT_EQ(v.name.text.back(), 53);
  EXPECT_EQ(v.sample1, 54);
  EXPECT_EQ(v.offset1, 56 << 8 | 55);
  EXPECT_EQ(v.length1, 58 << 8 | 57);
  // Bytes 59 to 62 hold 0x3B to 0x3E, and the lowest address is the lowest byte.
  EXPECT_EQ(v.check1, 0x3E3D3C3Bu);
  EXPECT_EQ(v.leadBytes.front(), 63);
  EXPECT_EQ(v.leadBytes.back(), 83);
  EXPECT_EQ(v.sample2, 84);
  EXPECT_EQ(v.offset2, 86 << 8 | 85);
  EXPECT_EQ(v.length2, 88 << 8 | 87);
  EXPECT_EQ(v.check2, 0x5C5B5A59u);
  EXPECT_EQ(v.reserved.front(), 93);
  EXPECT_EQ(v.reserved.back(), 97);
}

// Every field is written back where it was read, so any 98 bytes (a kind no
// file has, a selector that names no sample, an odd name) survive.
TEST(VirusRecord, EncodeGivesBackTheBytesOfAnyRecord) {
  // 158 is the last start that doesn't wrap (158 + 97 = 255); 255 wraps right after its first
  // byte.
  for (const std::uint8_t first : {0, 1, 100, 158, 255}) {
    const RecordBytes r = Filled(first);
    EXPECT_EQ(VirusRecord::Decode(r.data()).Encode(), r) << int{first};
  }
}

TEST(VirusRecord, EncodesFieldsAtTheirOffsets) {
  VirusRecord v{.verdict = kSuspicionVerdict,
                .kind = 5,  // no file gets this kind; the record keeps it all the same
                .name = "Ab",
                .sample1 = SelectorByte(SampleSelector::kTail),
                .offset1 = 0x1234,
                .length1 = 0x0102,
                .check1 = 0xA1B2C3D4,
                .sample2 = SelectorByte(SampleSelector::kEntry),
                .offset2 = 0xFFFE,
                .length2 = 7,
                .check2 = 1};
  v.leadBytes = {0, 'A', 'b'};
  v.reserved.back() = 0xEE;
  // Bytes not listed below must encode as zero, such as the unused name bytes 6 to 53 and the high
  // byte of length2 at 88.
  RecordBytes expected{};
  const std::pair<std::size_t, std::uint8_t> bytes[] = {
      {0, 11},    {2, 5},     {3, 2},     {4, 'A'},   {5, 'b'},   {54, 3},    {55, 0x34},
      {56, 0x12}, {57, 0x02}, {58, 0x01}, {59, 0xD4}, {60, 0xC3}, {61, 0xB2}, {62, 0xA1},
      {64, 'A'},  {65, 'b'},  {84, 1},    {85, 0xFE}, {86, 0xFF}, {87, 7},    {89, 1},
      {97, 0xEE}};
  for (const auto& [at, value] : bytes) expected[at] = value;
  EXPECT_EQ(v.Encode(), expected);
}

TEST(VirusRecord, NameIsCutToFiftyBytesWhenMade) {
  const RecordName name(std::string(60, 'n'));
  EXPECT_EQ(name.length, kNameCapacity);
  EXPECT_EQ(std::string(name.text.begin(), name.text.end()), std::string(50, 'n'));
}

TEST(VirusRecord, NameFollowsItsLengthByteUpToTheEndOfTheRecord) {
  const RecordBytes r = Filled(0);
  // The text starts at byte 4, so at most 98 - 4 = 94 bytes can follow. Lengths above 50 run on
  // into the later fields: 51 also takes byte 54, which is sample1.
  const struct {
    std::uint8_t length;
    std::size_t expected;
  } cases[] = {{0, 0}, {5, 5}, {50, 50}, {51, 51}, {94, 94}, {255, 94}};
  for (const auto& c : cases) {
    RecordBytes withLength = r;
    withLength[3] = c.length;
    const std::string name = VirusRecord::Decode(withLength.data()).NameText();
    // `r` can supply the expected text because only byte 3, ahead of the name, was changed in the
    // copy.
    EXPECT_EQ(name, std::string(r.begin() + 4, r.begin() + 4 + static_cast<std::ptrdiff_t>(c.expected)))
        << int{c.length};
  }
}

}  // namespace
}  // namespace zorv::base
