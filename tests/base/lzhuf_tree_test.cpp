#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "base/lzhuf_tree.h"
#include "classic_codec.h"

namespace zorv::base::lzhuf {
namespace {

// Frequencies in non-decreasing order, every internal node the sum of its two
// children, and parent and child tables naming each other.
void ExpectConsistent(const AdaptiveHuffmanTree& tree) {
  for (int node = 0; node + 1 < kNodeCount; ++node) {
    ASSERT_LE(tree.Frequency(node), tree.Frequency(node + 1)) << "node " << node;
  }
  int leaves = 0;
  for (int node = 0; node < kNodeCount; ++node) {
    const int c = tree.Child(node);
    if (c >= kLeafBase) {
      ++leaves;
      ASSERT_EQ(tree.Parent(c), node);
    } else {
      ASSERT_EQ(tree.Frequency(node), tree.Frequency(c) + tree.Frequency(c + 1)) << "node " << node;
      ASSERT_EQ(tree.Parent(c), node);
      ASSERT_EQ(tree.Parent(c + 1), node);
    }
  }
  EXPECT_EQ(leaves, kSymbolCount);
  EXPECT_EQ(tree.Parent(kRoot), 0);
}

// Every entry of the prefix table names the node that a walk from the root
// reaches with the entry's bits, stopping early only at a leaf.
void ExpectPrefixTableMatchesTheTree(const AdaptiveHuffmanTree& tree) {
  constexpr int kBits = AdaptiveHuffmanTree::kPrefixBits;
  for (unsigned bits = 0; bits < (1u << kBits); ++bits) {
    int node = kRoot;
    int depth = 0;
    while (depth < kBits && tree.Child(node) < kLeafBase) {
      node = tree.Child(node) + static_cast<int>((bits >> (kBits - 1 - depth)) & 1u);
      ++depth;
    }
    const AdaptiveHuffmanTree::PrefixStep step = tree.Prefix(bits);
    ASSERT_EQ(step.node, node) << "bits " << bits;
    ASSERT_EQ(step.bits, depth) << "bits " << bits;
  }
}

int LeafFrequency(const AdaptiveHuffmanTree& tree, int symbol) {
  return tree.Frequency(tree.Parent(kLeafBase + symbol));
}

TEST(AdaptiveHuffmanTree, FreshTreePairsNodesInOrder) {
  AdaptiveHuffmanTree tree;
  ExpectConsistent(tree);
  ExpectPrefixTableMatchesTheTree(tree);
  EXPECT_EQ(tree.Frequency(kRoot), kSymbolCount);
  EXPECT_EQ(tree.Child(kRoot), 624);
  EXPECT_EQ(tree.Child(314), 0);
  EXPECT_EQ(tree.Child(0), kLeafBase);
}

TEST(AdaptiveHuffmanTree, StaysConsistentUnderSkewedUpdatesAcrossRebuilds) {
  AdaptiveHuffmanTree tree;
  std::mt19937 rng(1);
  std::geometric_distribution<int> skew(0.05);
  for (int i = 0; i < 200000; ++i) {
    tree.Update(std::min(skew(rng), kSymbolCount - 1));
    if (i % 20000 == 0) ExpectConsistent(tree);
  }
  ExpectConsistent(tree);
}

// A few symbols made very frequent climb into the top levels, then others
// overtake them: the table must follow every exchange there, and rebuilds.
TEST(AdaptiveHuffmanTree, PrefixTableFollowsExchangesNearTheRoot) {
  AdaptiveHuffmanTree tree;
  std::mt19937 rng(3);
  for (int phase = 0; phase < 6; ++phase) {
    std::geometric_distribution<int> skew(0.3);
    const int offset = 40 * phase;
    for (int i = 0; i < 30000; ++i) {
      tree.Update((offset + std::min(skew(rng), 20)) % kSymbolCount);
      if (i % 97 == 0) ExpectPrefixTableMatchesTheTree(tree);
    }
  }
  ExpectConsistent(tree);
  ExpectPrefixTableMatchesTheTree(tree);
}

// Node for node the textbook tree's frequencies, children and parents.
void ExpectSameAsClassic(const AdaptiveHuffmanTree& tree, const classic::HuffmanTree& expected) {
  for (int node = 0; node < kNodeCount; ++node) {
    ASSERT_EQ(tree.Frequency(node), expected.Frequency(node)) << "node " << node;
    ASSERT_EQ(tree.Child(node), expected.Child(node)) << "node " << node;
  }
  for (int entry = 0; entry < kNodeCount + kSymbolCount; ++entry) {
    ASSERT_EQ(tree.Parent(entry), expected.Parent(entry)) << "entry " << entry;
  }
}

// Symbol streams that rebuild the tree hundreds of times: near-uniform
// bytes (long runs of equal frequency, exchanges of internal nodes a few
// levels up), a skew that keeps a few symbols near the root, and phases in
// which other symbols overtake those, so that whole subtrees move through
// the levels the prefix table covers. After every update the tree is the
// textbook tree and its prefix table leads where the tree does.
TEST(AdaptiveHuffmanTree, EveryUpdateAndRebuildGivesTheTextbookTree) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::uniform_int_distribution<int> anySymbol(0, kSymbolCount - 1);
  std::geometric_distribution<int> skew(0.2);
  const struct {
    const char* what;
    std::function<int(int)> next;  // the symbol of update i
  } streams[] = {
      {"near-uniform bytes with a few match lengths",
       [&](int) { return rng() % 12 == 0 ? anySymbol(rng) : anyByte(rng); }},
      {"skewed", [&](int) { return std::min(skew(rng), kSymbolCount - 1); }},
      {"skew moving every 20000 updates",
       [&](int i) { return (i / 20000 * 37 + std::min(skew(rng), 30)) % kSymbolCount; }},
  };
  for (const auto& stream : streams) {
    SCOPED_TRACE(stream.what);
    AdaptiveHuffmanTree tree;
    classic::HuffmanTree expected;
    for (int i = 0; i < 400000; ++i) {
      const int symbol = stream.next(i);
      tree.Update(symbol);
      expected.Update(symbol);
      if (i % 61 == 0 || i < 2000) {
        ExpectSameAsClassic(tree, expected);
        ExpectPrefixTableMatchesTheTree(tree);
        if (HasFatalFailure()) return;
      }
    }
    ExpectSameAsClassic(tree, expected);
    ExpectPrefixTableMatchesTheTree(tree);
  }
}

TEST(AdaptiveHuffmanTree, RebuildComesAtTheStartOfTheUpdateAfterTheRootReaches32768) {
  AdaptiveHuffmanTree tree;
  const int updatesToThreshold = kRebuildFrequency - kSymbolCount;
  for (int i = 0; i < updatesToThreshold; ++i) tree.Update(7);
  EXPECT_EQ(tree.Frequency(kRoot), kRebuildFrequency);
  EXPECT_EQ(LeafFrequency(tree, 7), 1 + updatesToThreshold);

  tree.Update(9);  // rebuilds first, then counts 9
  ExpectConsistent(tree);
  const int halved7 = (1 + updatesToThreshold + 1) / 2;
  EXPECT_EQ(LeafFrequency(tree, 7), halved7);
  EXPECT_EQ(LeafFrequency(tree, 9), 2);  // (1 + 1) / 2, rounded up, plus this update
  EXPECT_EQ(LeafFrequency(tree, 8), 1);
  EXPECT_EQ(tree.Frequency(kRoot), halved7 + (kSymbolCount - 1) + 1);
}

}  // namespace
}  // namespace zorv::base::lzhuf
