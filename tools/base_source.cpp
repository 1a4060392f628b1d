/*
 * Translates a signature base between its text form and its bytes, in both directions. Parsing
 * cuts the text into lines, each line into tokens, and places every record value through one field
 * table; formatting walks the same table, so keys, positions and words agree both ways. The order
 * of that table counts: values are applied and printed in it, whatever order a line gives them in.
 * The public parsers build their result in a local object and hand it over only on success, so a
 * caller's object is unchanged when they return false with a message.
 */
#include "tools/base_source.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <span>

#include "base/control_record.h"
#include "common/hex.h"
#include "engine/file_kind.h"

namespace zorv::tools {
namespace {

using base::kRecordSize;
using base::RecordBytes;
using base::RecordField;
using base::SampleSelector;
using base::SelectorByte;
using engine::FileKind;
using engine::KindByte;
namespace layout = base::record_layout;

constexpr std::size_t kNameTextSize = layout::kNameText.width;
// The lead bytes are written as their first byte apart ("byte63") and the
// region bytes after it ("lead").
constexpr RecordField kLeadMarker{layout::kLeadBytes.offset, 1};
constexpr RecordField kLeadText{layout::kLeadBytes.offset + 1, layout::kLeadBytes.width - 1};

// ---- value words -----------------------------------------------------------

struct Word {
  std::string_view text;
  std::uint32_t value;
};

// The word tables are searched by word when parsing and by value when printing, and the first
// match wins. Words and values must stay unique within a table, or what is printed and what is
// parsed no longer mirror each other.
constexpr Word kVerdictWords[] = {{"infected", 0}, {"suspicion", base::kSuspicionVerdict}};
constexpr Word kKindWords[] = {
    {"plain", KindByte(FileKind::Plain)},       {"dos", KindByte(FileKind::DosExecutable)},
    {"pe", KindByte(FileKind::PeExecutable)},   {"batch", KindByte(FileKind::BatchScript)},
    {"vbs", KindByte(FileKind::VbsScript)},     {"ini", KindByte(FileKind::IniScript)},
    {"data", KindByte(FileKind::Data)},
};
constexpr Word kSampleWords[] = {{"start", SelectorByte(SampleSelector::kStart)},
                                 {"entry", SelectorByte(SampleSelector::kEntry)},
                                 {"tail", SelectorByte(SampleSelector::kTail)}};

// The words as a message lists them: "plain, dos, pe".
std::string WordList(std::span<const Word> words) {
  std::string text;
  for (const Word& w : words) text += (text.empty() ? "" : ", ") + std::string(w.text);
  return text;
}

// An empty result means that no word has this value, so a table must not hold an empty word.
// FormatNumber then falls back to digits.
std::string_view WordOf(std::span<const Word> words, std::uint32_t value) {
  for (const Word& w : words) {
    if (w.value == value) return w.text;
  }
  return {};
}

// The result is optional because 0 is a real value here: "infected" stands for it, so 0 cannot
// signal an unknown word.
std::optional<std::uint32_t> WordValue(std::span<const Word> words, std::string_view text) {
  for (const Word& w : words) {
    if (w.text == text) return w.value;
  }
  return std::nullopt;
}

// ---- record fields ---------------------------------------------------------

enum class Style {
  kNumber,  // decimal, or a word of the field's table
  // Parsed exactly like kNumber, so a decimal check value is accepted too; only the printed form
  // differs.
  kCheck,   // 0x and eight hex digits
  kHex,     // bytes in hex, padded with zeros
  kName,    // quoted text at bytes 4.., its length in byte 3
};

// Ties a key to its place in the record and to the way its value is written. `words` is empty for
// a field that takes numbers only, and it is ignored for the hex and name styles.
struct Field {
  std::string_view key;
  RecordField at;
  Style style;
  bool required;  // printed always; otherwise only when the record needs it
  std::span<const Word> words;
};

// The name has to stand before namelen: storing a name also writes the length byte, which would
// wipe out a namelen applied earlier. A field that is not required may be left out of a line, and
// its bytes then stay zero, apart from the length byte, which the name sets.
constexpr Field kFields[] = {
    {"verdict", layout::kVerdict, Style::kNumber, true, kVerdictWords},
    {"kind", layout::kKind, Style::kNumber, true, kKindWords},
    {"name", layout::kNameText, Style::kName, true, {}},
    {"namelen", layout::kNameLength, Style::kNumber, false, {}},
    {"sample1", layout::kSample1, Style::kNumber, true, kSampleWords},
    {"offset1", layout::kOffset1, Style::kNumber, true, {}},
    {"length1", layout::kLength1, Style::kNumber, true, {}},
    {"check1", layout::kCheck1, Style::kCheck, true, {}},
    {"byte63", kLeadMarker, Style::kNumber, false, {}},
    {"lead", kLeadText, Style::kHex, true, {}},
    {"sample2", layout::kSample2, Style::kNumber, true, kSampleWords},
    {"offset2", layout::kOffset2, Style::kNumber, true, {}},
    {"length2", layout::kLength2, Style::kNumber, true, {}},
    {"check2", layout::kCheck2, Style::kCheck, true, {}},
    {"reserved", layout::kReserved, Style::kHex, false, {}},
};

// ---- text pieces -----------------------------------------------------------

bool ParseHex(std::string_view text, std::size_t maxBytes, std::vector<std::uint8_t>* out) {
  // Empty text is valid and gives no bytes, so "lead=" stands for a field of zeros, while the
  // caller for the partial line tests for emptiness itself. After a bad digit `out` still holds
  // the bytes decoded before it, so it is usable only on success.
  if (text.size() % 2 != 0 || text.size() / 2 > maxBytes) return false;
  out->clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = common::HexDigitValue(text[i]);
    const int lo = common::HexDigitValue(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    // The digits 4 and D become 4 << 4 | 13, which is 77 or 0x4D.
    out->push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return true;
}

bool ParseNumber(std::string_view text, std::uint64_t* value) {
  int base = 10;
  // from_chars does not accept a "0x" prefix, so it is cut off here. A bare "0x" is too short for
  // this branch, is read as decimal, stops at the x and is refused below.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value, base);
  // from_chars stops at the first character it cannot use and still reports success, so "12ab"
  // would pass as 12 without the test of `end`. A value too large for 64 bits is reported through
  // `ec`.
  return ec == std::errc() && end == text.data() + text.size();
}

// The inverse of Unquote: any byte string comes back unchanged. The result holds printable ASCII
// only, so a newline or a zero byte in a name cannot break the line structure of the source.
std::string Quote(std::string_view bytes) {
  std::string s = "\"";
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (c == '"' || c == '\\') {
      s += '\\';
      s += c;
    } else if (b >= 0x20 && b < 0x7F) {
      s += c;
    } else {
      const auto digits = common::HexByte(b);
      s += "\\x";
      s.append(digits.begin(), digits.end());
    }
  }
  return s + '"';
}

// Takes a whole token with its outer quotes and appends the decoded bytes to the cleared `out`. On
// failure `out` may hold the part decoded so far.
bool Unquote(std::string_view token, std::string* out) {
  if (token.size() < 2 || token.front() != '"' || token.back() != '"') return false;
  token = token.substr(1, token.size() - 2);
  out->clear();
  for (std::size_t i = 0; i < token.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(token[i]);
    // This test comes before the escape handling, so a quote is accepted only when a backslash led
    // to it. Raw control bytes and bytes from 0x7F up have to be written as \xHH.
    if (b < 0x20 || b >= 0x7F || token[i] == '"') return false;
    if (token[i] != '\\') {
      *out += token[i];
      continue;
    }
    // Steps from the backslash to the character it escapes. A token such as "abc\" passes the test
    // of its outer quotes, but its inner text ends on the backslash with nothing left to escape.
    if (++i == token.size()) return false;
    if (token[i] == '"' || token[i] == '\\') {
      *out += token[i];
    } else if (token[i] == 'x' && i + 2 < token.size() && common::HexDigitValue(token[i + 1]) >= 0 &&
               common::HexDigitValue(token[i + 2]) >= 0) {
      *out += static_cast<char>(common::HexDigitValue(token[i + 1]) << 4 | common::HexDigitValue(token[i + 2]));
      // For \x41 the index stands on the x; two more steps reach the last digit, and the loop's
      // own increment moves past it.
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

// Splits a line at blanks and tabs; a quoted part (with its escapes) stays
// within its token. False when a quote is not closed.
bool Tokenize(std::string_view line, std::vector<std::string_view>* tokens) {
  tokens->clear();
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    bool quoted = false;
    // A blank ends the token only outside quotes, so name="a b" stays one token although its quote
    // opens in the middle.
    for (; i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')); ++i) {
      if (line[i] == '"') quoted = !quoted;
      // Steps over the escaped character so that \" does not close the quoted part. Without this,
      // name="a\" b" would be split at the blank and its last quote would count as unclosed.
      if (quoted && line[i] == '\\' && i + 1 < line.size()) ++i;
    }
    if (quoted) return false;
    tokens->push_back(line.substr(start, i - start));
  }
  return true;
}

// ---- one field -------------------------------------------------------------

std::string FormatNumber(const Field& f, std::uint32_t value) {
  // A verdict of 11 prints as "suspicion" and one of 12 as "12"; ParseFieldValue reads both forms
  // back to the same value.
  const std::string_view word = WordOf(f.words, value);
  return word.empty() ? std::to_string(value) : std::string(word);
}

// Checks one value completely before it touches the record, so a refused value leaves `r` as it
// was. The caller starts from a zeroed record, on which the name case relies.
bool ParseFieldValue(const Field& f, std::string_view text, RecordBytes* r, std::string* error) {
  switch (f.style) {
    case Style::kNumber:
    case Style::kCheck: {
      if (const auto word = WordValue(f.words, text)) {
        f.at.Put(r->data(), *word);
        return true;
      }
      std::uint64_t v = 0;
      // The limit follows from the field width: one byte gives 255, two give 65535. The shift is
      // done in 64 bits because a four-byte field shifts by 32, which a 32-bit integer cannot do.
      const std::uint64_t max = (std::uint64_t{1} << (8 * f.at.width)) - 1;
      if (!ParseNumber(text, &v) || v > max) {
        *error = std::string(f.key) + ": \"" + std::string(text) + "\" is no number from 0 to " +
                 std::to_string(max);
        if (!f.words.empty()) *error += " and none of the words " + WordList(f.words);
        return false;
      }
      f.at.Put(r->data(), static_cast<std::uint32_t>(v));
      return true;
    }
    case Style::kHex: {
      std::vector<std::uint8_t> bytes;
      if (!ParseHex(text, f.at.width, &bytes)) {
        *error = std::string(f.key) + ": expected up to " + std::to_string(f.at.width) +
                 " bytes as pairs of hex digits";
        return false;
      }
      // Clears the whole field first, so that hex text shorter than the field is padded with zeros
      // at its end: "4D5A" in a 20-byte field leaves 18 zero bytes.
      std::fill_n(r->begin() + static_cast<std::ptrdiff_t>(f.at.offset), f.at.width, 0);
      std::copy(bytes.begin(), bytes.end(), r->begin() + static_cast<std::ptrdiff_t>(f.at.offset));
      return true;
    }
    case Style::kName: {
      std::string name;
      if (!Unquote(text, &name)) {
        *error = "name: expected quoted text";
        return false;
      }
      if (name.size() > kNameTextSize) {
        *error = "name: longer than " + std::to_string(kNameTextSize) + " bytes";
        return false;
      }
      // namelen, when given, is parsed after the name and overrides this.
      layout::kNameLength.Put(r->data(), static_cast<std::uint32_t>(name.size()));
      // Only the bytes of the name are written. The rest of the field is zero from the start,
      // which lets NameFormOf recognise the plain form again.
      std::copy(name.begin(), name.end(), r->begin() + static_cast<std::ptrdiff_t>(f.at.offset));
      return true;
    }
  }
  return false;
}

// The name as the canonical form writes it: the text with its length, or,
// for an odd record, all its bytes and the length byte apart.
struct NameForm {
  std::string text;
  bool needsLength;
};

// Picks the form that parses back to the same bytes. Length 3 over "Dos" and zeros gives the text
// alone; length 5 over the same bytes gives "Dos" and two \x00 escapes, still without namelen.
// Length 2 over "Dos" leaves a byte past the length, so the text is "Dos" and namelen=2 has to be
// printed.
NameForm NameFormOf(const RecordBytes& r) {
  const std::uint32_t length = layout::kNameLength.Get(r.data());
  const auto* text = reinterpret_cast<const char*>(r.data() + layout::kNameText.offset);
  // The length byte can be as high as 255, so it is capped before it serves as an index into the
  // 50 name bytes.
  const std::size_t visible = std::min<std::size_t>(length, kNameTextSize);
  const bool restIsZero =
      std::all_of(text + visible, text + kNameTextSize, [](char c) { return c == 0; });
  if (length <= kNameTextSize && restIsZero) return {std::string(text, visible), false};
  // Trailing zeros can be dropped here because parsing fills them in again, and the separate
  // namelen restores the length byte.
  std::size_t used = kNameTextSize;
  while (used > 0 && text[used - 1] == 0) --used;
  return {std::string(text, used), true};
}

bool AllZero(const RecordBytes& r, RecordField f) {
  return std::all_of(r.begin() + static_cast<std::ptrdiff_t>(f.offset),
                     r.begin() + static_cast<std::ptrdiff_t>(f.offset + f.width),
                     [](std::uint8_t b) { return b == 0; });
}

std::string FormatField(const Field& f, const RecordBytes& r, const NameForm& name) {
  switch (f.style) {
    case Style::kNumber: return FormatNumber(f, f.at.Get(r.data()));
    case Style::kCheck: {
      // Room for "0x", eight digits and the closing zero byte.
      char text[11];
      std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(f.at.Get(r.data())));
      return text;
    }
    case Style::kHex: return common::HexText(r.data() + f.at.offset, f.at.width);
    case Style::kName: return Quote(name.text);
  }
  return {};
}

// Leaving a field out must lose nothing. The length byte needs its own rule, since it is normally
// not zero yet already follows from the name; the other optional fields are left out when all
// their bytes are zero.
bool FieldNeeded(const Field& f, const RecordBytes& r, const NameForm& name) {
  if (f.required) return true;
  if (f.key == "namelen") return name.needsLength;
  return !AllZero(r, f.at);
}

// ---- header lines ----------------------------------------------------------

constexpr std::string_view kRecordWord = "record";
constexpr std::string_view kPartialWord = "partial";
constexpr std::string_view kUpdateTextWord = "update-text";
constexpr std::string_view kUpdateTagWord = "update-tag";
constexpr std::string_view kDateWord = "date";
constexpr std::string_view kRawDateWord = "date-raw";

// One number of a date: decimal digits only, up to 65535.
bool ParseDateNumber(std::string_view digits, std::uint16_t* value) {
  std::uint64_t v = 0;
  // The digit test keeps out hexadecimal such as "0x7E8", which ParseNumber alone would accept.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos ||
      !ParseNumber(digits, &v) || v > 0xFFFF) {
    return false;
  }
  *value = static_cast<std::uint16_t>(v);
  return true;
}

// The three numbers of a "date-raw" line: any value that the control file's
// fields hold, so that a date no calendar has can be written down too.
bool ParseRawDate(std::span<const std::string_view> numbers, base::BaseDate* date) {
  base::BaseDate parsed;
  if (numbers.size() != 3 || !ParseDateNumber(numbers[0], &parsed.year) ||
      !ParseDateNumber(numbers[1], &parsed.month) || !ParseDateNumber(numbers[2], &parsed.day)) {
    return false;
  }
  *date = parsed;
  return true;
}

// The two text lines of the header, with their capacity in the control file.
struct HeaderText {
  std::string_view word;
  std::size_t capacity;
  std::string SourceHeader::*field;
};

// The member pointers let one piece of code parse and print both texts. FormatBaseSource writes
// them in this order.
const HeaderText kHeaderTexts[] = {
    {kUpdateTextWord, base::kUpdateTextCapacity, &SourceHeader::updateText},
    {kUpdateTagWord, base::kUpdateTagCapacity, &SourceHeader::updateTag},
};

bool ParseHeaderText(const HeaderText& h, std::string_view value, SourceHeader* header,
                     std::string* error) {
  std::string text;
  if (!Unquote(value, &text)) {
    *error = std::string(h.word) + ": expected quoted text";
    return false;
  }
  if (text.size() > h.capacity) {
    *error = std::string(h.word) + ": longer than " + std::to_string(h.capacity) + " bytes";
    return false;
  }
  header->*h.field = std::move(text);
  return true;
}

}  // namespace

std::optional<SampleSelector> SampleSelectorOfWord(std::string_view word) {
  const auto value = WordValue(kSampleWords, word);
  if (!value) return std::nullopt;
  // The cast is sound because each value in the table was made from a SampleSelector.
  return static_cast<SampleSelector>(*value);
}

std::optional<std::uint16_t> VerdictOfWord(std::string_view word) {
  const auto value = WordValue(kVerdictWords, word);
  if (!value) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

std::string_view SampleSelectorWord(SampleSelector selector) {
  return WordOf(kSampleWords, SelectorByte(selector));
}

std::string_view KindWord(FileKind kind) { return WordOf(kKindWords, KindByte(kind)); }

bool IsCalendarDate(const base::BaseDate& date) {
  // The month has to be checked before it serves as an index into kMonthDays.
  if (date.year == 0 || date.month == 0 || date.month > 12 || date.day == 0) return false;
  constexpr std::uint16_t kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = date.year % 4 == 0 && (date.year % 100 != 0 || date.year % 400 == 0);
  // February 1900 has 28 days, as 1900 divides by 100 but not by 400; February 2000 has 29.
  const unsigned days = kMonthDays[date.month - 1] + (date.month == 2 && leap ? 1u : 0u);
  return date.day <= days;
}

bool ParseBaseDate(std::string_view text, base::BaseDate* date, std::string* error) {
  const std::size_t first = text.find('-');
  // In "2024-02-29" the dashes are at 4 and 7, which gives the parts "2024", "02" and "29".
  // Without a first dash the second search is skipped. A third dash ends up in the day part, which
  // then fails as not all digits.
  const std::size_t second = first == std::string_view::npos ? first : text.find('-', first + 1);
  base::BaseDate parsed;
  if (second == std::string_view::npos || !ParseDateNumber(text.substr(0, first), &parsed.year) ||
      !ParseDateNumber(text.substr(first + 1, second - first - 1), &parsed.month) ||
      !ParseDateNumber(text.substr(second + 1), &parsed.day) || !IsCalendarDate(parsed)) {
    std::string message = "\"";
    message += text;
    message += "\" is no calendar date; the form is YEAR-MONTH-DAY, such as 2024-02-29";
    *error = std::move(message);
    return false;
  }
  *date = parsed;
  return true;
}

std::string FormatBaseDate(const base::BaseDate& date) {
  // The longest result, with three numbers of five digits, takes 17 characters and the closing
  // zero byte.
  char text[20];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned{date.year}, unsigned{date.month},
                unsigned{date.day});
  return text;
}

std::string FormatRecordLine(const RecordBytes& record) {
  // Worked out once for the whole line, because the printed name and the decision to print namelen
  // must come from the same form.
  const NameForm name = NameFormOf(record);
  std::string line(kRecordWord);
  for (const Field& f : kFields) {
    if (!FieldNeeded(f, record, name)) continue;
    line += ' ';
    line += f.key;
    line += '=';
    line += FormatField(f, record, name);
  }
  return line;
}

bool ParseRecordLine(std::string_view line, RecordBytes* record, std::string* error) {
  std::vector<std::string_view> tokens;
  if (!Tokenize(line, &tokens)) {
    *error = "a quote is not closed";
    return false;
  }
  if (tokens.empty() || tokens[0] != kRecordWord) {
    *error = "a record line starts with \"record\"";
    return false;
  }
  // Starts all zero, so optional fields that the line leaves out and the unused end of the name
  // need no further step.
  RecordBytes r{};
  std::array<std::string_view, std::size(kFields)> values{};
  // Kept apart from `values` because "lead=" is a given field whose value is empty.
  std::array<bool, std::size(kFields)> seen{};
  for (std::size_t t = 1; t < tokens.size(); ++t) {
    // Splits at the first equals sign only, so a quoted name may contain more of them.
    const std::size_t eq = tokens[t].find('=');
    const std::string_view key = tokens[t].substr(0, eq);
    const auto* field = std::find_if(std::begin(kFields), std::end(kFields),
                                     [&](const Field& f) { return f.key == key; });
    if (eq == std::string_view::npos || field == std::end(kFields)) {
      *error = "unknown field \"" + std::string(tokens[t]) + "\"";
      return false;
    }
    const auto index = static_cast<std::size_t>(field - std::begin(kFields));
    if (seen[index]) {
      *error = "field " + std::string(key) + " given twice";
      return false;
    }
    seen[index] = true;
    values[index] = tokens[t].substr(eq + 1);
  }
  // Fields are applied in table order, so namelen comes after the name. A
  // malformed value is named before a missing field.
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    if (seen[i] && !ParseFieldValue(kFields[i], values[i], &r, error)) return false;
  }
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    if (!seen[i] && kFields[i].required) {
      *error = "field " + std::string(kFields[i].key) + " is missing";
      return false;
    }
  }
  *record = r;
  return true;
}

// Consumes the text line by line and appends the decoded bytes to one buffer. The first bad line
// ends the parse, and the message carries its number, which counts blank and comment lines too.
bool ParseBaseSource(std::string_view text, std::string_view fileName, BaseSource* source,
                     std::string* error) {
  BaseSource result;
  std::array<bool, std::size(kHeaderTexts)> sawText{};
  bool sawPartial = false;
  std::size_t lineNumber = 0;
  auto fail = [&](const std::string& what) {
    *error = std::string(fileName) + ":" + std::to_string(lineNumber) + ": " + what;
    return false;
  };
  while (!text.empty()) {
    ++lineNumber;
    // The last line may lack a newline: find then returns npos, which is capped to the remaining
    // size, and the removal below is capped as well so that it cannot run past the end.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(text.size(), end + 1));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const std::size_t first = line.find_first_not_of(" \t");
    // A # begins a comment only as the first visible character of a line; after a value it would
    // count as another token.
    if (first == std::string_view::npos || line[first] == '#') continue;
    std::vector<std::string_view> tokens;
    if (!Tokenize(line, &tokens)) return fail("a quote is not closed");
    // There is at least one token here, because lines without a visible character were skipped
    // above.
    const std::string_view word = tokens[0];
    std::string what;
    if (word == kRecordWord) {
      // Records are found again by cutting the content into 98-byte pieces, so bytes of a partial
      // record in the middle would shift every record after them.
      if (sawPartial) return fail("a record after the partial line");
      RecordBytes record{};
      if (!ParseRecordLine(line, &record, &what)) return fail(what);
      result.content.insert(result.content.end(), record.begin(), record.end());
      continue;
    }
    if (word == kRawDateWord) {
      if (result.header.date) return fail("a second date line");
      base::BaseDate date;
      if (!ParseRawDate(std::span(tokens).subspan(1), &date)) {
        return fail("date-raw: expected three numbers from 0 to 65535: YEAR MONTH DAY");
      }
      result.header.date = date;
      continue;
    }
    // Record and date-raw lines are handled before this test because they take more than one
    // value.
    if (tokens.size() != 2) return fail("expected \"" + std::string(word) + "\" and one value");
    const std::string_view value = tokens[1];
    const auto* headerText = std::find_if(std::begin(kHeaderTexts), std::end(kHeaderTexts),
                                          [&](const HeaderText& h) { return h.word == word; });
    if (headerText != std::end(kHeaderTexts)) {
      bool& seen = sawText[static_cast<std::size_t>(headerText - std::begin(kHeaderTexts))];
      if (seen) return fail("a second " + std::string(word) + " line");
      if (!ParseHeaderText(*headerText, value, &result.header, &what)) return fail(what);
      seen = true;
    } else if (word == kDateWord) {
      if (result.header.date) return fail("a second date line");
      base::BaseDate date;
      if (!ParseBaseDate(value, &date, &what)) {
        return fail("date: " + what + " (date-raw YEAR MONTH DAY writes any other)");
      }
      result.header.date = date;
    } else if (word == kPartialWord) {
      if (sawPartial) return fail("a second partial line");
      std::vector<std::uint8_t> bytes;
      // One byte less than a record is the most a remainder can have; a full record has to be
      // written as a record line.
      if (!ParseHex(value, kRecordSize - 1, &bytes) || bytes.empty()) {
        return fail("partial: expected 1 to 97 bytes as pairs of hex digits");
      }
      result.content.insert(result.content.end(), bytes.begin(), bytes.end());
      sawPartial = true;
    } else {
      return fail("unknown line \"" + std::string(word) + "\"");
    }
  }
  *source = std::move(result);
  return true;
}

std::string FormatBaseSource(const BaseSource& source) {
  std::string text;
  // Both texts are written even when empty, as a pair of quotes, so the canonical form has these
  // two lines for every source.
  for (const HeaderText& h : kHeaderTexts) {
    text += std::string(h.word) + " " + Quote(source.header.*h.field) + "\n";
  }
  if (const auto& date = source.header.date) {
    text += IsCalendarDate(*date) ? std::string(kDateWord) + " " + FormatBaseDate(*date)
                                  : std::string(kRawDateWord) + " " + std::to_string(date->year) + " " +
                                        std::to_string(date->month) + " " + std::to_string(date->day);
    text += "\n";
  }
  // With records of 98 bytes, 200 bytes of content give two record lines and a partial line of 4
  // bytes.
  const std::size_t whole = source.content.size() / kRecordSize;
  for (std::size_t i = 0; i < whole; ++i) {
    RecordBytes record{};
    std::copy_n(source.content.begin() + static_cast<std::ptrdiff_t>(i * kRecordSize), kRecordSize,
                record.begin());
    text += FormatRecordLine(record) + "\n";
  }
  const std::size_t tail = source.content.size() % kRecordSize;
  if (tail > 0) {
    text += std::string(kPartialWord) + " " +
            common::HexText(source.content.data() + whole * kRecordSize, tail) + "\n";
  }
  return text;
}

}  // namespace zorv::tools
