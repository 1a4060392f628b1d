// Turns the bytes a terminal sends into the keys of the reference platform.
//
// Cursor and function keys arrive as escape sequences; they are delivered
// as 0 followed by the key's code (72 for up, 59 for F1, ...), so that none
// of them reads as Esc. A lone Esc is Esc: when the bytes so far are the
// start of a sequence and nothing follows within a short time, the reader
// calls Flush() and they count as typed keys. Sequences of keys the table
// does not know are dropped whole.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace zorv::platform {

class KeyDecoder {
 public:
  // Each byte is a key, with no sequences (input that is not a terminal).
  static KeyDecoder Plain() { return KeyDecoder(false); }
  static KeyDecoder Terminal() { return KeyDecoder(true); }

  void Feed(std::string_view bytes);
  // True when the bytes held are the unfinished start of a sequence.
  [[nodiscard]] bool Unfinished() const { return !held_.empty(); }
  // Nothing more came: the unfinished bytes are keys as they stand.
  void Flush();

  [[nodiscard]] bool HasKey() const { return !keys_.empty(); }
  std::uint8_t PopKey();

 private:
  explicit KeyDecoder(bool sequences) : sequences_(sequences) {}
  // Decodes what `held_` holds; leaves an unfinished sequence in it.
  void Decode();

  bool sequences_;
  std::string held_;
  std::deque<std::uint8_t> keys_;
};

}  // namespace zorv::platform
