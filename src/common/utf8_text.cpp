#include "common/utf8_text.h"

namespace zorv::common {
namespace {

constexpr unsigned char kFirstC1 = 0x80;
constexpr unsigned char kLastC1 = 0x9F;
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kFirstPrintable = 0x20;
constexpr char kShownForControl = '?';

constexpr bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the character at `pos`: its sequence, or the single byte.
std::size_t CharacterLength(std::string_view text, std::size_t pos) {
  const std::size_t length = Utf8SequenceLength(text, pos);
  return length == 0 ? 1 : length;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return 1;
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
    return 0;
  }
  if (text.size() - pos < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (!IsContinuation(byte)) return 0;
    code = (code << 6) | (byte & 0x3F);
  }
  const bool shortest = (length == 3 && code >= 0x800) || (length == 4 && code >= 0x10000) || length == 2;
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return shortest && !surrogate && code <= 0x10FFFF ? length : 0;
}

std::string WithoutTerminalControls(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  std::size_t pos = 0;
  while (pos < name.size()) {
    const auto byte = static_cast<unsigned char>(name[pos]);
    const std::size_t length = Utf8SequenceLength(name, pos);
    bool control = false;
    if (length == 1) {
      control = byte < kFirstPrintable || byte == kDelete;
    } else if (length == 2) {
      // U+0080 to U+009F are C2 80 to C2 9F.
      const auto second = static_cast<unsigned char>(name[pos + 1]);
      control = byte == 0xC2 && second <= kLastC1;
    } else if (length == 0) {
      control = byte >= kFirstC1 && byte <= kLastC1;
    }
    const std::size_t taken = length == 0 ? 1 : length;
    if (control) {
      shown += kShownForControl;
    } else {
      shown.append(name, pos, taken);
    }
    pos += taken;
  }
  return shown;
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += CharacterLength(text, pos)) ++count;
  return count;
}

std::size_t PrefixOfCharacters(std::string_view text, std::size_t characters) {
  std::size_t pos = 0;
  for (std::size_t count = 0; count < characters && pos < text.size(); ++count) {
    pos += CharacterLength(text, pos);
  }
  return pos;
}

}  // namespace zorv::common
