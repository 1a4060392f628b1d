// Hexadecimal text of bytes: upper-case digits, high four bits first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zorv::common {

// Two characters, "0"-"9" and "A"-"F".
std::array<char, 2> HexByte(std::uint8_t byte);

// HexByte of every byte in order.
std::string HexText(const std::uint8_t* bytes, std::size_t count);

// The value of one hexadecimal digit of either case; -1 for any other byte.
int HexDigitValue(char c);

}  // namespace zorv::common
