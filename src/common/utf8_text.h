// Text in UTF-8 as a terminal takes it: which bytes form characters, which
// would drive the terminal instead of showing, and how many columns a text
// takes. A character is a valid UTF-8 sequence (shortest form, no
// surrogate, at most U+10FFFF) or any other single byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorv::common {

// `name` with every control a terminal would obey written as "?": each byte
// below 0x20, 0x7F, each C1 control encoded as UTF-8 (U+0080 to U+009F, one
// "?" for its two bytes) and each byte 0x80 to 0x9F outside a valid
// sequence. Every other valid sequence (é, €, Ё) and every other byte stays.
std::string WithoutTerminalControls(std::string_view name);
// The same, written into `*shown` (its room reused).
void WithoutTerminalControls(std::string_view name, std::string* shown);

// The columns a terminal takes for `text`, counted on the safe side: a
// character that terminals draw two columns wide (the wide and fullwidth
// blocks of East Asian scripts, emoji) counts two, every other character
// one, a combining mark too. So a text never takes more columns than this.
std::size_t ColumnCount(std::string_view text);

// The number of bytes of the longest start of `text` that takes at most
// `columns` columns (ColumnCount), so a cut there never splits a sequence.
std::size_t PrefixOfColumns(std::string_view text, std::size_t columns);

}  // namespace zorv::common
