#include <gtest/gtest.h>

#include <numeric>

#include "base/virus_base.h"
#include "base/virus_record.h"

namespace zorv::base {
namespace {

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

  base.ClearError();
  base.Rewind();
  ASSERT_TRUE(base.ReadRecord(out));
  EXPECT_EQ(out, a);
  ASSERT_TRUE(base.ReadRecord(out));
  EXPECT_EQ(out, b);
  EXPECT_FALSE(base.ReadRecord(out));  // three bytes left: not a record
  EXPECT_EQ(out, RecordBytes{});
  EXPECT_TRUE(base.failed());
  EXPECT_EQ(base.size(), 2 * kRecordSize + 3);

  base.Release();
  EXPECT_EQ(base.size(), 0u);
  EXPECT_FALSE(base.failed());
}

TEST(VirusRecord, DecodesEveryFieldLittleEndian) {
  const RecordBytes r = Filled(0);
  const VirusRecord v = VirusRecord::Decode(r.data());
  EXPECT_EQ(v.verdict, 0x0100);
  EXPECT_EQ(v.kind, 2);
  EXPECT_EQ(v.sample1, 54);
  EXPECT_EQ(v.offset1, 56 << 8 | 55);
  EXPECT_EQ(v.length1, 58 << 8 | 57);
  EXPECT_EQ(v.check1, 0x3E3D3C3Bu);
  EXPECT_EQ(v.leadBytes, r.data() + 63);
  EXPECT_EQ(v.sample2, 84);
  EXPECT_EQ(v.offset2, 86 << 8 | 85);
  EXPECT_EQ(v.length2, 88 << 8 | 87);
  EXPECT_EQ(v.check2, 0x5C5B5A59u);
}

TEST(VirusRecord, NameFollowsItsLengthByteUpToTheEndOfTheRecord) {
  RecordBytes r{};
  const struct {
    std::uint8_t length;
    std::size_t expected;
  } cases[] = {{0, 0}, {5, 5}, {50, 50}, {51, 51}, {94, 94}, {255, 94}};
  for (const auto& c : cases) {
    r[3] = c.length;
    const VirusRecord v = VirusRecord::Decode(r.data());
    EXPECT_EQ(v.name.size(), c.expected) << int{c.length};
    EXPECT_EQ(static_cast<const void*>(v.name.data()), static_cast<const void*>(r.data() + 4));
  }
}

}  // namespace
}  // namespace zorv::base
