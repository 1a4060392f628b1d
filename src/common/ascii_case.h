// Upper-casing that maps only the bytes "a" to "z" onto "A" to "Z"; every
// other byte stays. No locale or code page is consulted. Matching "without
// regard to case" anywhere in the scanner means upper-casing both sides this
// way and comparing bytes.
#pragma once

#include <string>
#include <string_view>

namespace zorv::common {

constexpr char UpperAsciiChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

std::string UpperAscii(std::string_view text);

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace zorv::common
