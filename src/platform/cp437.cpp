/*
 * Turns mixed console text into UTF-8 from left to right: ASCII is copied, a well-formed UTF-8
 * sequence is copied whole, and a remaining high byte is looked up in the code page table and
 * encoded. UTF-8 is tried first at each high byte, so the order of the tests decides how ambiguous
 * bytes read. Nothing is carried from one call to the next, so a sequence split over two calls is
 * not recognised.
 */
#include "platform/cp437.h"

#include <algorithm>

namespace zorv::platform {

namespace {

// Indexed by the byte minus 0x80: 0xDB is entry 0x5B, which holds 0x2588. No entry reaches
// 0x10000, and AppendUtf8 relies on that.
constexpr char32_t kUpperHalf[128] = {
    // 0x80
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    // 0x90
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    // 0xA0
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // 0xB0
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // 0xC0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    // 0xD0
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    // 0xF0
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Writes one to three bytes and has no four-byte form, so `cp` must stay below 0x10000. For
// example, 0x2588 becomes 0xE2 0x96 0x88.
void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool InRange(unsigned char b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

// The length of the valid UTF-8 sequence at `pos` (2 to 4), or 0.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t pos) {
  // Reads past the end give 0, which none of the ranges below accepts, so a sequence cut off by
  // the end of the text is refused without a length test.
  auto at = [&](std::size_t i) -> unsigned char {
    return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : 0;
  };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  unsigned secondLo = 0x80, secondHi = 0xBF;
  // Leads 0xC0 and 0xC1 are left out because they could start only overlong forms.
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) secondLo = 0xA0;  // no overlong forms
    if (lead == 0xED) secondHi = 0x9F;  // no surrogates
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) secondLo = 0x90;
    if (lead == 0xF4) secondHi = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (!InRange(at(1), secondLo, secondHi)) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!InRange(at(i), 0x80, 0xBF)) return 0;
  }
  return length;
}

}  // namespace

char32_t Cp437UpperHalf(unsigned char byte) { return byte < 0x80 ? byte : kUpperHalf[byte - 0x80]; }

std::string ConsoleTextToUtf8(std::string_view text) {
  // Most text is plain ASCII, which stays as it is: it is taken in one copy
  // up to its first byte of the upper half.
  const auto firstHigh = std::find_if(text.begin(), text.end(),
                                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  std::string out(text.begin(), firstHigh);
  if (firstHigh == text.end()) return out;
  out.reserve(text.size() + text.size() / 2);
  for (auto pos = static_cast<std::size_t>(firstHigh - text.begin()); pos < text.size();) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      out += text[pos++];
    } else if (std::size_t length = Utf8SequenceAt(text, pos); length != 0) {
      out += text.substr(pos, length);
      pos += length;
    } else {
      // Consumes a single byte, so the next one still gets its own chance to start a valid
      // sequence.
      AppendUtf8(Cp437UpperHalf(byte), &out);
      ++pos;
    }
  }
  return out;
}

}  // namespace zorv::platform
