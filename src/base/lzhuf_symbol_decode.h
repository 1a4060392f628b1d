// Reading one symbol and one match position from the bit stream, for any
// bit source with TakeBit() (the next bit) and TakeByte() (the next eight
// bits, most significant first); the prefix form also needs Holds(n) (n bits
// can be taken at once exactly as n single TakeBit() calls would take them),
// Peek(n) and Skip(n).
#pragma once

#include "base/lzhuf_params.h"
#include "base/lzhuf_position_code.h"
#include "base/lzhuf_tree.h"

namespace zorv::base::lzhuf {

// Walks from `node` down to a leaf, one bit per level, and counts the
// symbol.
template <class BitSource>
int DecodeSymbolFrom(AdaptiveHuffmanTree& tree, BitSource& in, int node) {
  int x = tree.Child(node);
  while (x < kLeafBase) x = tree.Child(x + in.TakeBit());
  const int symbol = x - kLeafBase;
  tree.Update(symbol);
  return symbol;
}

// Walks from the root to a leaf, one bit per level, and counts the symbol.
template <class BitSource>
int DecodeSymbol(AdaptiveHuffmanTree& tree, BitSource& in) {
  return DecodeSymbolFrom(tree, in, kRoot);
}

// The same symbol, with the first levels of the walk taken in one step
// through the tree's prefix table whenever the source holds those bits.
template <class BitSource>
int DecodeSymbolByPrefix(AdaptiveHuffmanTree& tree, BitSource& in) {
  constexpr int kBits = AdaptiveHuffmanTree::kPrefixBits;
  if (!in.Holds(kBits)) return DecodeSymbol(tree, in);
  const AdaptiveHuffmanTree::PrefixStep step = tree.Prefix(in.Peek(kBits));
  in.Skip(step.bits);
  return DecodeSymbolFrom(tree, in, step.node);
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
