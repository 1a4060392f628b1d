// Reading one symbol and one match position from the bit stream, for any
// bit source with TakeBit() (the next bit) and TakeByte() (the next eight
// bits, most significant first).
#pragma once

#include "base/lzhuf_params.h"
#include "base/lzhuf_position_code.h"
#include "base/lzhuf_tree.h"

namespace zorv::base::lzhuf {

// Walks from the root to a leaf, one bit per level, and counts the symbol.
template <class BitSource>
int DecodeSymbol(AdaptiveHuffmanTree& tree, BitSource& in) {
  int x = tree.Child(kRoot);
  while (x < kLeafBase) x = tree.Child(x + in.TakeBit());
  const int symbol = x - kLeafBase;
  tree.Update(symbol);
  return symbol;
}

// The upper six bits by their prefix code, then the six plain lower bits.
template <class BitSource>
int DecodePosition(BitSource& in) {
  int bits = in.TakeByte();
  const int upper = kPositionDecode.value[bits];
  const int length = kPositionDecode.length[bits];
  for (int n = length - 2; n > 0; --n) bits = 2 * bits + in.TakeBit();
  return (upper << kPositionLowBits) | (bits & (kPositionValues - 1));
}

}  // namespace zorv::base::lzhuf
