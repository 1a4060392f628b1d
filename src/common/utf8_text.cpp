#include "common/utf8_text.h"

#include <array>

namespace zorv::common {
namespace {

constexpr unsigned char kFirstC1 = 0x80;
constexpr unsigned char kLastC1 = 0x9F;
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kFirstPrintable = 0x20;
constexpr char kShownForControl = '?';

constexpr bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
constexpr bool IsC1Control(char32_t code) { return code >= kFirstC1 && code <= kLastC1; }
constexpr bool IsPrintableAscii(unsigned char byte) {
  return byte >= kFirstPrintable && byte < kDelete;
}
constexpr bool IsControl(char32_t code) {
  return code < kFirstPrintable || code == kDelete || IsC1Control(code);
}

// The valid UTF-8 sequence at a position: its length (1 for a byte below
// 0x80, 0 when the bytes there form none) and the code point it encodes.
struct Sequence {
  std::size_t length = 0;
  char32_t code = 0;
};

Sequence SequenceAt(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return {1, lead};
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return {};
  }
  if (text.size() - pos < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (!IsContinuation(byte)) return {};
    code = (code << 6) | (byte & 0x3F);
  }
  const bool shortest =
      (length == 3 && code >= 0x800) || (length == 4 && code >= 0x10000) || length == 2;
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (!shortest || surrogate || code > 0x10FFFF) return {};
  return {length, code};
}

// Code points that terminals may draw two columns wide. The blocks are
// taken whole, so a few narrow neighbours count two as well: a cut then
// comes a column early, never late.
struct CodeRange {
  char32_t first, last;
};
constexpr std::array<CodeRange, 17> kWideCharacters{{
    {0x1100, 0x115F},    // Hangul initial consonants
    {0x231A, 0x23FF},    // watch, hourglass and other emoji among the technical signs
    {0x2600, 0x27BF},    // miscellaneous symbols and dingbats, many drawn as emoji
    {0x2B1B, 0x2B55},    // large squares, star and circle
    {0x2E80, 0xA4CF},    // CJK radicals, kana, CJK ideographs, Yi
    {0xA960, 0xA97F},    // Hangul extended
    {0xAC00, 0xD7A3},    // Hangul syllables
    {0xF900, 0xFAFF},    // CJK compatibility ideographs
    {0xFE10, 0xFE19},    // vertical forms
    {0xFE30, 0xFE6F},    // CJK compatibility forms, small forms
    {0xFF00, 0xFF60},    // fullwidth forms
    {0xFFE0, 0xFFE6},    // fullwidth signs
    {0x16FE0, 0x18CFF},  // ideographic marks, Tangut
    {0x1AFF0, 0x1B2FF},  // kana supplements, Nushu
    {0x1F000, 0x1FAFF},  // game tiles, enclosed ideographs, emoji
    {0x20000, 0x2FFFD},  // CJK ideographs, planes 2
    {0x30000, 0x3FFFD},  // and 3
}};

// The bytes and the columns of the character at `pos`: its sequence, or
// the single byte it is.
struct Character {
  std::size_t length;
  std::size_t columns;
};

Character CharacterAt(std::string_view text, std::size_t pos) {
  const Sequence sequence = SequenceAt(text, pos);
  if (sequence.length == 0) return {1, 1};
  for (const CodeRange& range : kWideCharacters) {
    if (sequence.code >= range.first && sequence.code <= range.last) return {sequence.length, 2};
  }
  return {sequence.length, 1};
}

}  // namespace

void WithoutTerminalControls(std::string_view name, std::string* shown) {
  shown->clear();
  std::size_t pos = 0;
  while (pos < name.size()) {
    // Printable ASCII, most of every name, is taken a run at a time.
    std::size_t run = pos;
    while (run < name.size() && IsPrintableAscii(static_cast<unsigned char>(name[run]))) ++run;
    shown->append(name, pos, run - pos);
    pos = run;
    if (pos == name.size()) break;
    const auto byte = static_cast<unsigned char>(name[pos]);
    const Sequence sequence = SequenceAt(name, pos);
    // A C1 control obeyed as a lone byte or as its UTF-8 form (C2 80 to C2 9F).
    const bool control = sequence.length == 0 ? IsC1Control(byte) : IsControl(sequence.code);
    const std::size_t taken = sequence.length == 0 ? 1 : sequence.length;
    if (control) {
      *shown += kShownForControl;
    } else {
      shown->append(name, pos, taken);
    }
    pos += taken;
  }
}

std::string WithoutTerminalControls(std::string_view name) {
  std::string shown;
  WithoutTerminalControls(name, &shown);
  return shown;
}

std::size_t ColumnCount(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const Character character = CharacterAt(text, pos);
    columns += character.columns;
    pos += character.length;
  }
  return columns;
}

std::size_t PrefixOfColumns(std::string_view text, std::size_t columns) {
  std::size_t pos = 0;
  std::size_t used = 0;
  while (pos < text.size()) {
    const Character character = CharacterAt(text, pos);
    if (used + character.columns > columns) break;
    used += character.columns;
    pos += character.length;
  }
  return pos;
}

}  // namespace zorv::common
