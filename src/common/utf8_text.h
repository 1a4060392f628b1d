// Text in UTF-8 as a terminal takes it: which bytes form characters, which
// would drive the terminal instead of showing, and how many characters a
// text takes. A character is a valid UTF-8 sequence (shortest form, no
// surrogate, at most U+10FFFF) or any other single byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorv::common {

// The length of the valid UTF-8 sequence that starts at `pos` (1 for a byte
// below 0x80), or 0 when the bytes there form none.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos);

// `name` with every control a terminal would obey written as "?": each byte
// below 0x20, 0x7F, each C1 control encoded as UTF-8 (U+0080 to U+009F, one
// "?" for its two bytes) and each byte 0x80 to 0x9F outside a valid
// sequence. Every other valid sequence (é, €, Ё) and every other byte stays.
std::string WithoutTerminalControls(std::string_view name);

// The number of characters of `text`.
std::size_t CharacterCount(std::string_view text);

// The number of bytes of the first `characters` characters of `text` (all
// of it when it has fewer), so a cut there never splits a sequence.
std::size_t PrefixOfCharacters(std::string_view text, std::size_t characters);

}  // namespace zorv::common
