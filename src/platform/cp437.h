// Console text is code page 437; terminals speak UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace zorv::platform {

// The Unicode code point of a code page 437 byte of the upper half
// (0x80 to 0xFF).
char32_t Cp437UpperHalf(unsigned char byte);

// Console text for a UTF-8 terminal. Bytes below 0x80 stay. A run of bytes
// that is already valid UTF-8 (a file name, say) passes through unchanged;
// every other byte of the upper half is taken as code page 437 and written
// as its UTF-8 equivalent (the banner's blocks 0xDB and 0xDF, the square
// 0xFE: no two of these ever form a valid UTF-8 sequence).
std::string ConsoleTextToUtf8(std::string_view text);

}  // namespace zorv::platform
