/*
 * Pins the control record's byte layout by checking encoded bytes at fixed offsets, then checks
 * decoding on that output and on a hand-built record whose length bytes overstate their fields.
 */
#include <gtest/gtest.h>

#include "base/control_record.h"

namespace zorv::base {
namespace {

TEST(BaseControlRecord, EncodeThenDecodeKeepsEveryField) {
  BaseControlRecord record;
  record.digestText = std::string(40, 'A');
  record.updateText = "Up to twelve";
  record.updateTag = "v1.23";
  record.baseDate = {2024, 2, 29};
  const ControlRecordBytes bytes = record.Encode();
  // A length byte precedes each text: the twelve characters fill 184 to 195 exactly, and the tag
  // takes 197 to 201.
  EXPECT_EQ(bytes[132], 40);
  EXPECT_EQ(bytes[183], 12);
  EXPECT_EQ(bytes[196], 5);
  // The year is stored low byte first: 2024 is 0x07E8, giving 0xE8 then 0x07.
  EXPECT_EQ(bytes[202], 2024 & 0xFF);
  EXPECT_EQ(bytes[203], 2024 >> 8);
  EXPECT_EQ(bytes[204], 2);
  EXPECT_EQ(bytes[206], 29);
  for (std::size_t i = 0; i < 132; ++i) EXPECT_EQ(bytes[i], 0) << i;

  const BaseControlRecord back = BaseControlRecord::Decode(bytes);
  EXPECT_EQ(back.digestText, record.digestText);
  EXPECT_EQ(back.updateText, record.updateText);
  EXPECT_EQ(back.updateTag, record.updateTag);
  EXPECT_EQ(back.baseDate.year, 2024);
  EXPECT_EQ(back.baseDate.month, 2);
  EXPECT_EQ(back.baseDate.day, 29);
}

TEST(BaseControlRecord, LengthAboveCapacityRunsIntoTheFollowingFieldsUpToTheEnd) {
  ControlRecordBytes bytes{};
  bytes[183] = 14;  // update text of capacity 12 running into the tag's length byte and text
  for (std::size_t i = 184; i < 196; ++i) bytes[i] = 'x';
  bytes[196] = 1;
  bytes[197] = 'T';
  bytes[132] = 255;  // far past the end of the record
  const BaseControlRecord record = BaseControlRecord::Decode(bytes);
  // Fourteen bytes from 184 end at 197, so the tag's length byte and its letter are read twice.
  EXPECT_EQ(record.updateText, std::string(12, 'x') + "\x01T");
  EXPECT_EQ(record.updateTag, "T");
  // The text starts at 133, so the stated 255 is cut to what remains.
  EXPECT_EQ(record.digestText.size(), kControlRecordSize - 133);
}

}  // namespace
}  // namespace zorv::base
