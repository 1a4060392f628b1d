/*
 * Checks the text form of a virus base in both directions: record lines, header lines and dates
 * are formatted, parsed and compared with fixed text or with the bytes they came from.
 * WellFormedRecord supplies one record with ordinary fields, and several tests bend that record or
 * its line to reach odd lengths and faulty input. ParseLine turns a line back into record bytes
 * and reports a parse error as a test failure. Many expected strings pin the exact output, so a
 * change of wording, field order or padding in the formatter or the messages has to be made here
 * too.
 */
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

// Fields not named here keep their defaults, which is why the formatted line shows offset2=0 and
// has no namelen or reserved part. A test that needs another record decodes these bytes, changes a
// field and encodes them again.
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
  // Byte 0 stays zero and so does not appear in the line. The others count up from 0x41 (0x40 + 1)
  // to 0x54 (0x40 + 20), so a shifted or dropped byte shows in the lead text.
  for (std::size_t i = 1; i < r.leadBytes.size(); ++i) r.leadBytes[i] = static_cast<std::uint8_t>(0x40 + i);
  return r.Encode();
}

// A failed parse is recorded but does not stop the test, since ASSERT macros cannot be used in a
// function that returns a value. The caller then goes on with whatever `r` holds.
RecordBytes ParseLine(const std::string& line) {
  RecordBytes r{};
  std::string error;
  EXPECT_TRUE(ParseRecordLine(line, &r, &error)) << line << ": " << error;
  return r;
}

TEST(BaseSource, WellFormedRecordReadsAsItsFields) {
  // Pins the canonical style: words where a value has one, decimal offsets and lengths, and check
  // values padded to eight hex digits, so 0x3D becomes 0x0000003D.
  EXPECT_EQ(FormatRecordLine(WellFormedRecord()),
            "record verdict=suspicion kind=vbs name=\"VBS.Sample\" sample1=entry offset1=16 "
            "length1=24 check1=0x1B00004E lead=4142434445464748494A4B4C4D4E4F5051525354 "
            "sample2=entry offset2=0 length2=4 check2=0x0000003D");
}

TEST(BaseSource, AnyNinetyEightBytesSurviveFormatAndParse) {
  // The fixed seed gives the same 2000 records on each run, so a failure can be repeated.
  std::mt19937 rng(42);
  for (int i = 0; i < 2000; ++i) {
    RecordBytes r{};
    for (auto& b : r) b = static_cast<std::uint8_t>(rng());
    // Mix in records whose odd parts are zero, so both forms of every
    // optional field are exercised.
    if (i % 2 == 0) {
      base::VirusRecord v = base::VirusRecord::Decode(r.data());
      // The remainder of 51 gives 0 to 50, the lengths the name field can hold. With length 10,
      // the text bytes from index 10 on are then cleared, so the name needs no separate length in
      // the line.
      v.name.length = static_cast<std::uint8_t>(rng() % 51);
      std::fill(v.name.text.begin() + v.name.length, v.name.text.end(), 0);
      v.leadBytes[0] = 0;
      v.reserved = {};
      r = v.Encode();
    }
    const std::string line = FormatRecordLine(r);
    EXPECT_EQ(ParseLine(line), r) << line;
    // Equal bytes alone would allow several spellings; this also requires that formatting the
    // parsed record gives the very same line.
    EXPECT_EQ(FormatRecordLine(ParseLine(line)), line);
  }
}

TEST(BaseSource, OddNamesKeepTheirLengthByteApart) {
  // The trailing space in the first two texts ends the number, so namelen=20 could not pass for
  // namelen=2. In the last one sample1 follows the name directly, which proves that no namelen was
  // written.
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
    // Decoded anew in each round, so one case's length does not carry over into the next.
    base::VirusRecord v = base::VirusRecord::Decode(WellFormedRecord().data());
    v.name.length = c.length;
    EXPECT_NE(FormatRecordLine(v.Encode()).find(c.written), std::string::npos) << int{c.length};
  }
}

TEST(BaseSource, WordsAndNumbersAreInterchangeable) {
  // The fields that both spellings share, all zero or empty, so that only the verdict, kind and
  // selectors can make the records differ.
  const std::string fields =
      " name=\"\" offset1=0 length1=0 check1=0 lead= offset2=0 length2=0 check2=0x0";
  EXPECT_EQ(ParseLine("record verdict=infected kind=pe sample1=tail sample2=start" + fields),
            ParseLine("record verdict=0 kind=2 sample1=3 sample2=0x0" + fields));
  // 65535 and 255 are the largest values their fields accept. Numbers must come through unchanged,
  // since a base may hold values that have no word.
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
  // Near misses for both lookups: an empty word, numbers, a wrong capital and a word that belongs
  // to the kind field. Numbers such as "0" are valid in a record line, but these two functions
  // take words only.
  for (const char* other : {"", "0", "Start", "middle", "11", "dos"}) {
    EXPECT_FALSE(SampleSelectorOfWord(other).has_value()) << other;
    EXPECT_FALSE(VerdictOfWord(other).has_value()) << other;
  }
}

TEST(BaseSource, SourceWithHeaderRecordsAndPartialTail) {
  // Mixes in what the parser has to tolerate: a comment, a blank line, escaped quotes and a single
  // line that ends in CR LF.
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
  // Two full records and three partial bytes make 199 bytes, so index 198 below is the last one.
  // The size is asserted first because that index would otherwise be out of range.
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
  // Both update lines are written even when empty, while a missing date gives no line at all.
  EXPECT_EQ(FormatBaseSource(source), "update-text \"\"\nupdate-tag \"\"\n");
}

TEST(BaseSource, MalformedLinesNameFileLineAndFault) {
  // A complete, valid line. Cases cut it at a field name and put their own start before it, so
  // that the changed field is the only fault; "record verdict=65536" followed by the rest from "
  // kind" on is one such line.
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
       "s.src:1: verdict: \"65536\" is no number from 0 to 65535 and none of the words "
       "infected, suspicion"},
      {"record kind=dos" + good.substr(good.find(" name")) + " verdict=bad\n",
       "s.src:1: verdict: \"bad\" is no number from 0 to 65535 and none of the words "
       "infected, suspicion"},
      {"record verdict=0" + good.substr(good.find(" name")) + " kind=elf\n",
       "s.src:1: kind: \"elf\" is no number from 0 to 255 and none of the words "
       "plain, dos, pe, batch, vbs, ini, data"},
      {"record sample1=middle\n",
       "s.src:1: sample1: \"middle\" is no number from 0 to 255 and none of the words "
       "start, entry, tail"},
      {"record offset1=x\n", "s.src:1: offset1: \"x\" is no number from 0 to 65535\n"},
      {"update-text \"thirteen byte\"\n", "s.src:1: update-text: longer than 12 bytes"},
      {"update-tag \"123456\"\n", "s.src:1: update-tag: longer than 5 bytes"},
      {"update-tag abc\n", "s.src:1: update-tag: expected quoted text"},
      {"update-tag \"open\n", "s.src:1: a quote is not closed"},
      {"date 2000-12\n",
       "s.src:1: date: \"2000-12\" is no calendar date; the form is YEAR-MONTH-DAY, such as "
       "2024-02-29 (date-raw YEAR MONTH DAY writes any other)\n"},
      {"date 2026-13-45\n", "s.src:1: date: \"2026-13-45\" is no calendar date; the form is"},
      {"date 2026-02-30\n", "s.src:1: date: \"2026-02-30\" is no calendar date; the form is"},
      {"date 2000-1-1\ndate 2000-1-2\n", "s.src:2: a second date line"},
      {"date-raw 2026 2 30\ndate 2000-1-2\n", "s.src:2: a second date line"},
      {"date 2000-1-2\ndate-raw 2026 2 30\n", "s.src:2: a second date line"},
      {"date-raw 2026 2\n", "s.src:1: date-raw: expected three numbers from 0 to 65535: YEAR MONTH DAY\n"},
      {"date-raw 2026 2 65536\n", "s.src:1: date-raw: expected three numbers"},
      {"date-raw 2026 0x2 1\n", "s.src:1: date-raw: expected three numbers"},
      {"date-raw 2026 2 1 0\n", "s.src:1: date-raw: expected three numbers"},
      {"partial 0A0\n", "s.src:1: partial: expected 1 to 97 bytes"},
      {"partial " + std::string(98 * 2, 'A') + "\n", "s.src:1: partial: expected 1 to 97 bytes"},
      {"partial 01\n" + good + "\n", "s.src:2: a record after the partial line"},
      {"record name=\"" + std::string(51, 'n') + "\"\n", "s.src:1: name: longer than 50 bytes"},
      {"record name=\"bad\\q\"\n", "s.src:1: name: expected quoted text"},
      {"record lead=0102GG\n", "s.src:1: lead: expected up to 20 bytes"},
  };
  // The added line end lets one comparison serve both sorts of expectation. The offset1 case ends
  // in a line end, so it fails if the message goes on to list words, as the one for sample1 does.
  // The case "record sample1=middle" also fixes an order: a bad value is reported ahead of the
  // fields that are missing.
  for (const auto& c : cases) {
    BaseSource source;
    std::string error;
    EXPECT_FALSE(ParseBaseSource(c.text, "s.src", &source, &error)) << c.text;
    // A message ending in a line end is the whole message; others its start.
    EXPECT_EQ((error + "\n").substr(0, c.message.size()), c.message) << c.text;
  }
}

// The leap-year rule is covered from both sides: 2000 has a 29 February because 400 divides it,
// 1900 has none. Years run from 1 to 65535, leading zeros are optional, and signs, hex digits and
// missing or extra parts are refused.
TEST(BaseSource, DatesAreDaysOfTheCalendar) {
  const struct {
    const char* text;
    bool calendar;
  } cases[] = {
      {"2024-02-29", true},  {"2000-02-29", true},  {"2026-02-29", false}, {"1900-02-29", false},
      {"2026-02-28", true},  {"2026-02-30", false}, {"2026-04-31", false}, {"2026-12-31", true},
      {"2026-13-01", false}, {"2026-13-45", false}, {"2026-00-10", false}, {"2026-01-00", false},
      {"0-01-01", false},    {"1-1-1", true},       {"65535-12-31", true}, {"65536-01-01", false},
      {"2026-1-5", true},    {"2026-01-05", true},  {"2026-1", false},     {"2026-1-5-1", false},
      {"2026-+1-5", false},  {"2026-0x1-5", false}, {"", false},           {"2026--5", false},
  };
  for (const auto& c : cases) {
    base::BaseDate date;
    std::string error;
    EXPECT_EQ(ParseBaseDate(c.text, &date, &error), c.calendar) << c.text << ": " << error;
    if (c.calendar) {
      EXPECT_TRUE(IsCalendarDate(date)) << c.text;
      // The canonical text parses back to the same date.
      base::BaseDate again;
      // Compared as text, so "2026-1-5" and its padded form 2026-01-05 count as the same date.
      ASSERT_TRUE(ParseBaseDate(FormatBaseDate(date), &again, &error)) << c.text;
      EXPECT_EQ(FormatBaseDate(again), FormatBaseDate(date));
    } else {
      // This is the bare message of the date parser. ParseBaseSource puts the file, line and field
      // before it and adds the hint about date-raw after it.
      EXPECT_EQ(error, "\"" + std::string(c.text) +
                           "\" is no calendar date; the form is YEAR-MONTH-DAY, such as 2024-02-29");
    }
  }
}

TEST(BaseSource, DatesOutsideTheCalendarAreWrittenRaw) {
  const struct {
    base::BaseDate date;
    std::string line;
  } cases[] = {
      {{0, 0, 0}, "date-raw 0 0 0\n"},
      {{2026, 2, 30}, "date-raw 2026 2 30\n"},
      {{2026, 13, 45}, "date-raw 2026 13 45\n"},
      {{65535, 65535, 65535}, "date-raw 65535 65535 65535\n"},
      {{2024, 2, 29}, "date 2024-02-29\n"},
      {{1, 1, 1}, "date 0001-01-01\n"},
  };
  for (const auto& c : cases) {
    BaseSource source;
    source.header.date = c.date;
    const std::string text = FormatBaseSource(source);
    // The line end in front makes the match begin at the start of a line, which works because the
    // update lines always come before the date.
    EXPECT_NE(text.find("\n" + c.line), std::string::npos) << text;
    BaseSource again;
    std::string error;
    ASSERT_TRUE(ParseBaseSource(text, "raw.src", &again, &error)) << error;
    // A date of 0 0 0 must come back as a date that is present, not as no date.
    ASSERT_TRUE(again.header.date.has_value());
    EXPECT_EQ(again.header.date->year, c.date.year) << c.line;
    EXPECT_EQ(again.header.date->month, c.date.month) << c.line;
    EXPECT_EQ(again.header.date->day, c.date.day) << c.line;
  }
  // A calendar date given raw is the same date, written as a calendar date.
  BaseSource raw;
  std::string error;
  ASSERT_TRUE(ParseBaseSource("date-raw 2000 12 20\n", "raw.src", &raw, &error)) << error;
  EXPECT_EQ(FormatBaseSource(raw), "update-text \"\"\nupdate-tag \"\"\ndate 2000-12-20\n");
}

}  // namespace
}  // namespace zorv::tools
