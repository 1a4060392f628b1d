// Reading one symbol and one match position from the bit stream, for any
// bit source with TakeBit() (the next bit) and TakeByte() (the next eight
// bits, most significant first); the prefix form also needs Holds(n) (n bits
// can be taken at once exactly as n single TakeBit() calls would take them),
// Peek(n) (the next n bits, up to 16) and Skip(n).
#pragma once

#include "base/lzhuf_params.h"
#include "base/lzhuf_position_code.h"
#include "base/lzhuf_tree.h"

namespace zorv::base::lzhuf {

// Walks from child entry `x` down to a leaf, one bit per level, and counts
// the symbol.
template <class BitSource>
int DecodeSymbolFromChild(AdaptiveHuffmanTree& tree, BitSource& in, int x) {
  while (x < kLeafBase) x = tree.Child(x + in.TakeBit());
  const int symbol = x - kLeafBase;
  tree.Update(symbol);
  return symbol;
}

// Walks from `node` down to a leaf, one bit per level, and counts the
// symbol.
template <class BitSource>
int DecodeSymbolFrom(AdaptiveHuffmanTree& tree, BitSource& in, int node) {
  return DecodeSymbolFromChild(tree, in, tree.Child(node));
}

// Walks from the root to a leaf, one bit per level, and counts the symbol.
template <class BitSource>
int DecodeSymbol(AdaptiveHuffmanTree& tree, BitSource& in) {
  return DecodeSymbolFrom(tree, in, kRoot);
}

// The same symbol, with the first levels of the walk taken in one step
// through the tree's prefix table and the next kFixedSteps levels taken
// without a branch (a leaf reached early stays where it is), whenever the
// source holds those bits; most codes end within them, and the rest of the
// walk is bit by bit.
template <class BitSource>
int DecodeSymbolByPrefix(AdaptiveHuffmanTree& tree, BitSource& in) {
  constexpr int kBits = AdaptiveHuffmanTree::kPrefixBits;
  constexpr int kFixedSteps = 3;
  if (!in.Holds(kBits + kFixedSteps)) return DecodeSymbol(tree, in);
  const AdaptiveHuffmanTree::PrefixStep step = tree.Prefix(in.Peek(kBits));
  const unsigned next = in.Peek(step.bits + kFixedSteps);
  int x = tree.Child(step.node);
  int taken = step.bits;
  for (int k = kFixedSteps - 1; k >= 0; --k) {
    const bool internal = x < kLeafBase;
    const int child = tree.Child(internal ? x + static_cast<int>((next >> k) & 1u) : 0);
    x = internal ? child : x;
    taken += internal ? 1 : 0;
  }
  in.Skip(taken);
  return DecodeSymbolFromChild(tree, in, x);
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
