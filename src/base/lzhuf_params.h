// Parameters of the LZHUF bit stream: a 4096-byte sliding window of LZSS
// with matches of 3 to 60 bytes, literals and match lengths under one
// adaptive Huffman code, and a fixed prefix code for the upper six bits of a
// match position.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zorv::base::lzhuf {

inline constexpr int kWindowSize = 4096;  // a ring; positions are taken modulo this
inline constexpr int kWindowMask = kWindowSize - 1;
inline constexpr int kMaxMatch = 60;
inline constexpr int kMinMatch = 3;
// Window positions 0 .. kFirstPosition - 1 start as spaces; the first decoded
// byte goes to kFirstPosition.
inline constexpr int kFirstPosition = kWindowSize - kMaxMatch;  // 4036
inline constexpr std::uint8_t kInitialFill = 0x20;

inline constexpr int kLiteralSymbols = 256;
// Symbols 256 .. 313 are matches of length symbol - kMatchSymbolBias.
inline constexpr int kMatchSymbolBias = kLiteralSymbols - kMinMatch;  // 253
inline constexpr int kSymbolCount = kLiteralSymbols + kMaxMatch - kMinMatch + 1;  // 314

inline constexpr int kNodeCount = 2 * kSymbolCount - 1;  // 627
inline constexpr int kRoot = kNodeCount - 1;             // 626
// The child entry of a leaf holds kNodeCount + its symbol; parent entry
// kNodeCount + s names the leaf of symbol s.
inline constexpr int kLeafBase = kNodeCount;
inline constexpr std::uint16_t kRebuildFrequency = 0x8000;

// A match position is 12 bits: six coded upper bits and six plain lower bits.
inline constexpr int kPositionLowBits = 6;
inline constexpr int kPositionValues = 64;

}  // namespace zorv::base::lzhuf
