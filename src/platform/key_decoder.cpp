#include "platform/key_decoder.h"

#include <algorithm>
#include <iterator>

namespace zorv::platform {

namespace {

constexpr char kEsc = '\x1b';
// Longer than any sequence a terminal sends for one key.
constexpr std::size_t kMaxSequence = 16;

struct KeyCode {
  int id;  // a final letter, or the number before "~"
  std::uint8_t code;
};

// "ESC [ letter" and "ESC O letter": cursor keys, Home, End, F1 to F4.
constexpr KeyCode kLetterKeys[] = {
    {'A', 72}, {'B', 80}, {'C', 77}, {'D', 75}, {'E', 76}, {'H', 71}, {'F', 79},
    {'P', 59}, {'Q', 60}, {'R', 61}, {'S', 62},
};

// "ESC [ number ~": editing keys and function keys.
constexpr KeyCode kTildeKeys[] = {
    {1, 71},   {2, 82},   {3, 83},   {4, 79},   {5, 73},   {6, 81},   {7, 71},   {8, 79},
    {11, 59},  {12, 60},  {13, 61},  {14, 62},  {15, 63},  {17, 64},  {18, 65},  {19, 66},
    {20, 67},  {21, 68},  {23, 133}, {24, 134},
};

// "ESC [ [ letter": F1 to F5 of the Linux console.
constexpr KeyCode kConsoleFunctionKeys[] = {
    {'A', 59}, {'B', 60}, {'C', 61}, {'D', 62}, {'E', 63},
};

template <std::size_t N>
int Lookup(const KeyCode (&table)[N], int id) {
  const auto* found = std::find_if(std::begin(table), std::end(table),
                                   [&](const KeyCode& k) { return k.id == id; });
  return found != std::end(table) ? found->code : -1;
}

enum class Parse { kUnfinished, kKey, kUnknown, kNotASequence };

// Parses the sequence at the start of `bytes` (which begins with ESC).
Parse ParseSequence(std::string_view bytes, std::size_t* length, int* code) {
  if (bytes.size() < 2) return Parse::kUnfinished;
  if (bytes[1] == 'O') {
    if (bytes.size() < 3) return Parse::kUnfinished;
    *length = 3;
    *code = Lookup(kLetterKeys, bytes[2]);
    return *code >= 0 ? Parse::kKey : Parse::kUnknown;
  }
  if (bytes[1] != '[') return Parse::kNotASequence;
  if (bytes.size() >= 3 && bytes[2] == '[') {
    if (bytes.size() < 4) return Parse::kUnfinished;
    *length = 4;
    *code = Lookup(kConsoleFunctionKeys, bytes[3]);
    return *code >= 0 ? Parse::kKey : Parse::kUnknown;
  }
  // Parameters and intermediates run up to one final byte 0x40 to 0x7E.
  std::size_t end = 2;
  while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
  if (end == bytes.size()) return end >= kMaxSequence ? Parse::kUnknown : Parse::kUnfinished;
  *length = end + 1;
  int firstNumber = 0;
  for (std::size_t i = 2; i < end && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
    firstNumber = firstNumber * 10 + (bytes[i] - '0');
  }
  *code = bytes[end] == '~' ? Lookup(kTildeKeys, firstNumber) : Lookup(kLetterKeys, bytes[end]);
  return *code >= 0 ? Parse::kKey : Parse::kUnknown;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  held_ += bytes;
  Decode();
}

void KeyDecoder::Decode() {
  std::size_t pos = 0;
  while (pos < held_.size()) {
    const std::string_view rest = std::string_view(held_).substr(pos);
    if (!sequences_ || rest[0] != kEsc) {
      keys_.push_back(static_cast<std::uint8_t>(rest[0]));
      ++pos;
      continue;
    }
    std::size_t length = 0;
    int code = 0;
    const Parse parse = ParseSequence(rest, &length, &code);
    if (parse == Parse::kUnfinished) break;
    if (parse == Parse::kNotASequence) {
      keys_.push_back(static_cast<std::uint8_t>(kEsc));
      ++pos;
      continue;
    }
    if (parse == Parse::kKey) {
      keys_.push_back(0);
      keys_.push_back(static_cast<std::uint8_t>(code));
    }
    pos += length;
  }
  held_.erase(0, pos);
}

void KeyDecoder::Flush() {
  for (char c : held_) keys_.push_back(static_cast<std::uint8_t>(c));
  held_.clear();
}

std::uint8_t KeyDecoder::PopKey() {
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace zorv::platform
