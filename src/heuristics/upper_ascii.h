// Upper-casing that maps only the bytes "a" to "z"; every other byte stays.
// No locale or code page is consulted.
#pragma once

#include <string>
#include <string_view>

namespace zorv::heuristics {

constexpr char UpperAsciiChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

inline std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAsciiChar(c);
  return out;
}

}  // namespace zorv::heuristics
