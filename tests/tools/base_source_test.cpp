#include <gtest/gtest.h>

#include <random>

#include "engine/file_kind.h"
#include "tools/base_source.h"

namespace zorv::tools {
namespace {

using base::RecordBytes;
using base::SampleSelector;
using base::SelectorByte;
using engine::FileKind;
using engine::KindByte;

RecordBytes WellFormedRecord() {
  base::VirusRecord r{.verdict = base::kSuspicionVerdict,
                      .kind = KindByte(FileKind::VbsScript),
                      .name = "VBS.Sample",
                      .sample1 = SelectorByte(SampleSelector::kEntry),
                      .offset1 = 0x10,
                      .length1 = 24,
                      .check1 = 0x1B00004E,
                      .sample2 = SelectorByte(SampleSelector::kEntry),
                      .length2 = 4,
                      .check2 = 0x3D};
  for (std::size_t i = 1; i < r.leadBytes.size(); ++i) r.leadBytes[i] = static_cast<std::uint8_t>(0x40 + i);
  return r.Encode();
}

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
  std::mt19937 rng(42);
  for (int i = 0; i < 2000; ++i) {
    RecordBytes r{};
    for (auto& b : r) b = static_cast<std::uint8_t>(rng());
    // Mix in records whose odd parts are zero, so both forms of every
    // optional field are exercised.
    if (i % 2 == 0) {
      base::VirusRecord v = base::VirusRecord::Decode(r.data());
      v.name.length = static_cast<std::uint8_t>(rng() % 51);
      std::fill(v.name.text.begin() + v.name.length, v.name.text.end(), 0);
      v.leadBytes[0] = 0;
      v.reserved = {};
      r = v.Encode();
    }
    const std::string line = FormatRecordLine(r);
    EXPECT_EQ(ParseLine(line), r) << line;
    EXPECT_EQ(FormatRecordLine(ParseLine(line)), line);
  }
}

TEST(BaseSource, OddNamesKeepTheirLengthByteApart) {
  const struct {
    std::uint8_t length;
    const char* written;
  } cases[] = {
      // Bytes past the length stay, so the length byte is written apart.
      {2, "name=\"VBS.Sample\" namelen=2 "},
      {200, "name=\"VBS.Sample\" namelen=200 "},
      // A length covering a zero byte is still a plain name.
      {11, "name=\"VBS.Sample\\x00\" sample1"},
  };
  for (const auto& c : cases) {
    base::VirusRecord v = base::VirusRecord::Decode(WellFormedRecord().data());
    v.name.length = c.length;
    EXPECT_NE(FormatRecordLine(v.Encode()).find(c.written), std::string::npos) << int{c.length};
  }
}

TEST(BaseSource, WordsAndNumbersAreInterchangeable) {
  const std::string fields =
      " name=\"\" offset1=0 length1=0 check1=0 lead= offset2=0 length2=0 check2=0x0";
  EXPECT_EQ(ParseLine("record verdict=infected kind=pe sample1=tail sample2=start" + fields),
            ParseLine("record verdict=0 kind=2 sample1=3 sample2=0x0" + fields));
  const RecordBytes r = ParseLine("record verdict=65535 kind=255 sample1=2 sample2=9" + fields);
  const base::VirusRecord v = base::VirusRecord::Decode(r.data());
  EXPECT_EQ(v.verdict, 0xFFFF);
  EXPECT_EQ(v.kind, 255);
  EXPECT_EQ(v.sample1, 2);
  EXPECT_EQ(v.sample2, 9);
}

TEST(BaseSource, SelectorAndVerdictWordsAloneNameChoices) {
  EXPECT_EQ(SampleSelectorOfWord("start"), SampleSelector::kStart);
  EXPECT_EQ(SampleSelectorOfWord("entry"), SampleSelector::kEntry);
  EXPECT_EQ(SampleSelectorOfWord("tail"), SampleSelector::kTail);
  EXPECT_EQ(VerdictOfWord("infected"), 0);
  EXPECT_EQ(VerdictOfWord("suspicion"), base::kSuspicionVerdict);
  for (const char* other : {"", "0", "Start", "middle", "11", "dos"}) {
    EXPECT_FALSE(SampleSelectorOfWord(other).has_value()) << other;
    EXPECT_FALSE(VerdictOfWord(other).has_value()) << other;
  }
}

TEST(BaseSource, SourceWithHeaderRecordsAndPartialTail) {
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
  ASSERT_EQ(source.content.size(), 2 * 98 + 3u);
  EXPECT_EQ(source.content[98 * 2 + 2], 0x0C);

  BaseSource again;
  ASSERT_TRUE(ParseBaseSource(FormatBaseSource(source), "y.src", &again, &error)) << error;
  EXPECT_EQ(again.content, source.content);
  EXPECT_EQ(FormatBaseSource(again), FormatBaseSource(source));
}

TEST(BaseSource, EmptySourceIsAnEmptyBaseWithoutDate) {
  BaseSource source;
  std::string error;
  ASSERT_TRUE(ParseBaseSource("", "empty.src", &source, &error));
  EXPECT_TRUE(source.content.empty());
  EXPECT_FALSE(source.header.date.has_value());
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
    EXPECT_EQ(error.substr(0, c.message.size()), c.message) << c.text;
  }
}

}  // namespace
}  // namespace zorv::tools
