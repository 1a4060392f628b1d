// The LZHUF encoder of the base builder: greedy LZSS over the 4096-byte
// window with a hash-chain match finder, coded with the same adaptive
// Huffman tree and position code that the decoder reads.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zorv::base {

// The LZHUF stream of `input`. LzhufDecode with input.size() as the length
// gives back exactly `input`.
std::vector<std::uint8_t> LzhufEncode(std::span<const std::uint8_t> input);

}  // namespace zorv::base
