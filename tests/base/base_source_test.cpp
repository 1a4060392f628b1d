/*
 * Checks the text form of virus base records in both directions: single 98-byte records through
 * FormatRecordLine and ParseRecordLine, whole sources through FormatBaseSource and
 * ParseBaseSource. Tests of exact wording start from one hand-filled record and change single
 * bytes of it, while a random sweep checks that formatting and parsing lose nothing. The last test
 * feeds lines that must be refused and compares the messages. The tests share no state, as each
 * builds its own records and sources.
 */
#include <gtest/gtest.h>

#include <random>

#include "tools/base_source.h"

namespace zorv::tools {
namespace {

using base::RecordBytes;

// Multi-byte fields are stored low byte first: bytes 59 to 62 hold 4E 00 00 1B, which the line
// shows as check1=0x1B00004E. The name has 50 bytes of room from byte 4, with its length in byte
// 3. Bytes left unset stay zero, which keeps optional fields out of the formatted line.
RecordBytes WellFormedRecord() {
  RecordBytes r{};
  r[0] = 11;
  r[2] = 7;
  const std::string name = "VBS.Sample";
  r[3] = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), r.begin() + 4);
  r[54] = 1;
  r[55] = 0x10;
  r[57] = 24;
  r[59] = 0x4E;
  r[62] = 0x1B;
  for (int i = 0; i < 20; ++i) r[64 + i] = static_cast<std::uint8_t>(0x41 + i);
  r[84] = 1;
  r[87] = 4;
  r[89] = 0x3D;
  return r;
}

// A refused line is recorded as a test failure but does not end the test; the caller then gets the
// record as the parser left it.
RecordBytes ParseLine(const std::string& line) {
  RecordBytes r{};
  std::string error;
  EXPECT_TRUE(ParseRecordLine(line, &r, &error)) << line << ": " << error;
  return r;
}

TEST(BaseSource, WellFormedRecordReadsAsItsFields) {
  EXPECT_EQ(FormatRecordLine(WellFormedRecord()),
            "record verdict=suspicion kind=vbs name=\"VBS.Sample\" sample1=entry offset1=16 "
            "length1=24 check1=0x1B00004E lead=4142434445464748494A4B4C4D4E4F5051525354 "
            "sample2=entry offset2=0 length2=4 check2=0x0000003D");
}

TEST(BaseSource, AnyNinetyEightBytesSurviveFormatAndParse) {
  // The fixed seed gives the same records on every run, so a failure can be repeated.
  std::mt19937 rng(42);
  for (int i = 0; i < 2000; ++i) {
    RecordBytes r{};
    for (auto& b : r) b = static_cast<std::uint8_t>(rng());
    // Mix in records whose odd parts are zero, so both forms of every
    // optional field are exercised.
    if (i % 2 == 0) {
      // A length from 0 to 50 with zeros behind it makes a plain name. At 50 the name ends at byte
      // 54 and the fill covers nothing. The odd rounds keep fully random bytes, so their length
      // byte mostly exceeds the room for the name.
      r[3] = static_cast<std::uint8_t>(rng() % 51);
      std::fill(r.begin() + 4 + r[3], r.begin() + 54, 0);
      r[63] = 0;
      std::fill(r.begin() + 93, r.end(), 0);
    }
    const std::string line = FormatRecordLine(r);
    EXPECT_EQ(ParseLine(line), r) << line;
    // Comparing the text as well shows that a record has one settled spelling, which a second pass
    // does not change.
    EXPECT_EQ(FormatRecordLine(ParseLine(line)), line);
  }
}

TEST(BaseSource, OddNamesKeepTheirLengthByteApart) {
  RecordBytes r = WellFormedRecord();
  r[3] = 2;  // bytes past the length stay, so the length byte is written apart
  EXPECT_NE(FormatRecordLine(r).find("name=\"VBS.Sample\" namelen=2 "), std::string::npos);
  // A length beyond the 50 bytes of room must survive too, so it is written as it stands and the
  // name shows only the bytes present.
  r[3] = 200;
  EXPECT_NE(FormatRecordLine(r).find("name=\"VBS.Sample\" namelen=200 "), std::string::npos);
  RecordBytes nul = WellFormedRecord();
  nul[3] = 11;  // a length covering a zero byte is still a plain name
  EXPECT_NE(FormatRecordLine(nul).find("name=\"VBS.Sample\\x00\" sample1"), std::string::npos);
}

TEST(BaseSource, WordsAndNumbersAreInterchangeable) {
  const std::string fields =
      " name=\"\" offset1=0 length1=0 check1=0 lead= offset2=0 length2=0 check2=0x0";
  // Each word must give the same bytes as its number: infected is 0, pe is 2, tail is 3 and start
  // is 0, the last one also accepted in hexadecimal.
  EXPECT_EQ(ParseLine("record verdict=infected kind=pe sample1=tail sample2=start" + fields),
            ParseLine("record verdict=0 kind=2 sample1=3 sample2=0x0" + fields));
  const RecordBytes r = ParseLine("record verdict=65535 kind=255 sample1=2 sample2=9" + fields);
  EXPECT_EQ(r[0], 0xFF);
  EXPECT_EQ(r[1], 0xFF);
  EXPECT_EQ(r[2], 255);
  EXPECT_EQ(r[54], 2);
  EXPECT_EQ(r[84], 9);
}

TEST(BaseSource, SourceWithHeaderRecordsAndPartialTail) {
  // The text mixes a comment, an empty line, escaped quotes and one CR LF line ending, none of
  // which may leak into the parsed values.
  const std::string text =
      "# comment\n"
      "\n"
      "update-text \"Dec \\\"00\\\"\"\r\n"
      "update-tag \"1.0\"\n"
      "date 2000-12-20\n" +
      FormatRecordLine(WellFormedRecord()) + "\n" + FormatRecordLine(RecordBytes{}) +
      "\n"
      "partial 0A0B0C\n";
  BaseSource source;
  std::string error;
  ASSERT_TRUE(ParseBaseSource(text, "x.src", &source, &error)) << error;
  EXPECT_EQ(source.header.updateText, "Dec \"00\"");
  EXPECT_EQ(source.header.updateTag, "1.0");
  ASSERT_TRUE(source.header.date.has_value());
  EXPECT_EQ(source.header.date->year, 2000);
  EXPECT_EQ(source.header.date->day, 20);
  // Two records and three partial bytes make 199 bytes, so index 198 is the last partial byte, 0C.
  ASSERT_EQ(source.content.size(), 2 * 98 + 3u);
  EXPECT_EQ(source.content[98 * 2 + 2], 0x0C);

  BaseSource again;
  ASSERT_TRUE(ParseBaseSource(FormatBaseSource(source), "y.src", &again, &error)) << error;
  EXPECT_EQ(again.content, source.content);
  // The content comparison leaves out the header, so the formatted texts are compared to cover the
  // update text, tag and date as well.
  EXPECT_EQ(FormatBaseSource(again), FormatBaseSource(source));
}

TEST(BaseSource, EmptySourceIsAnEmptyBaseWithoutDate) {
  BaseSource source;
  std::string error;
  ASSERT_TRUE(ParseBaseSource("", "empty.src", &source, &error));
  EXPECT_TRUE(source.content.empty());
  EXPECT_FALSE(source.header.date.has_value());
  // The two header texts are written even when empty, but a missing date gets no line.
  EXPECT_EQ(FormatBaseSource(source), "update-text \"\"\nupdate-tag \"\"\n");
}

TEST(BaseSource, MalformedLinesNameFileLineAndFault) {
  const std::string good = FormatRecordLine(WellFormedRecord());
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"bogus 1\n", "s.src:1: unknown line \"bogus\""},
      {"\n\n" + good + " extra=1\n", "s.src:3: unknown field \"extra=1\""},
      {"record verdict=0\n", "s.src:1: field kind is missing"},
      {good + " kind=1\n", "s.src:1: field kind given twice"},
      {"record verdict=65536" + good.substr(good.find(" kind")) + "\n",
       "s.src:1: verdict: \"65536\" is no number from 0 to 65535"},
      {"record kind=dos" + good.substr(good.find(" name")) + " verdict=x\n",
       "s.src:1: verdict: \"x\" is no number"},
      {"update-text \"thirteen byte\"\n", "s.src:1: update-text: longer than 12 bytes"},
      {"update-tag \"123456\"\n", "s.src:1: update-tag: longer than 5 bytes"},
      {"update-tag abc\n", "s.src:1: update-tag: expected quoted text"},
      {"update-tag \"open\n", "s.src:1: a quote is not closed"},
      {"date 2000-12\n", "s.src:1: date: expected YEAR-MONTH-DAY"},
      {"date 2000-1-1\ndate 2000-1-2\n", "s.src:2: a second date line"},
      {"partial 0A0\n", "s.src:1: partial: expected 1 to 97 bytes"},
      {"partial " + std::string(98 * 2, 'A') + "\n", "s.src:1: partial: expected 1 to 97 bytes"},
      {"partial 01\n" + good + "\n", "s.src:2: a record after the partial line"},
      {"record name=\"" + std::string(51, 'n') + "\"\n", "s.src:1: name: longer than 50 bytes"},
      {"record name=\"bad\\q\"\n", "s.src:1: name: expected quoted text"},
      {"record lead=0102GG\n", "s.src:1: lead: expected up to 20 bytes"},
  };
  for (const auto& c : cases) {
    BaseSource source;
    std::string error;
    EXPECT_FALSE(ParseBaseSource(c.text, "s.src", &source, &error)) << c.text;
    // Only the start of the message is compared, so a case may leave out the end of a longer one,
    // but the file name, line number and fault must match.
    EXPECT_EQ(error.substr(0, c.message.size()), c.message) << c.text;
  }
}

}  // namespace
}  // namespace zorv::tools
