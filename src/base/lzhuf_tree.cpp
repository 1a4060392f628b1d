#include "base/lzhuf_tree.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorv::base::lzhuf {
namespace {
constexpr std::uint16_t kSentinel = 0xFFFF;

std::uint16_t U16(int value) { return static_cast<std::uint16_t>(value); }
}  // namespace

void AdaptiveHuffmanTree::SetParentOfChildren(int childEntry, int parent) {
  parent_[childEntry] = U16(parent);
  if (childEntry < kLeafBase) parent_[childEntry + 1] = U16(parent);
}

void AdaptiveHuffmanTree::Reset() {
  for (int s = 0; s < kSymbolCount; ++s) {
    frequency_[s] = 1;
    child_[s] = U16(kLeafBase + s);
    parent_[kLeafBase + s] = U16(s);
  }
  for (int i = 0, j = kSymbolCount; j < kNodeCount; i += 2, ++j) {
    frequency_[j] = U16(frequency_[i] + frequency_[i + 1]);
    child_[j] = U16(i);
    parent_[i] = parent_[i + 1] = U16(j);
  }
  std::fill(frequency_.begin() + kNodeCount, frequency_.end(), kSentinel);
  parent_[kRoot] = 0;
  BuildPrefixTable();
}

void AdaptiveHuffmanTree::FillPrefix(int node, int depth, unsigned code) {
  const int child = child_[node];
  if (depth == kPrefixBits || child >= kLeafBase) {
    const unsigned first = code << (kPrefixBits - depth);
    const unsigned count = 1u << (kPrefixBits - depth);
    for (unsigned i = 0; i < count; ++i) prefix_[first + i] = {U16(node), U16(depth)};
    if (depth < kPrefixBits) inPrefix_[node] = true;
    return;
  }
  inPrefix_[node] = true;
  FillPrefix(child, depth + 1, 2 * code);
  FillPrefix(child + 1, depth + 1, 2 * code + 1);
}

void AdaptiveHuffmanTree::RefillPrefixAt(int node) {
  int depth = 0;
  unsigned code = 0;
  for (int n = node; n != kRoot; ++depth) {
    const int parent = parent_[n];
    code |= static_cast<unsigned>(n - child_[parent]) << depth;
    n = parent;
  }
  if (depth < kPrefixBits) FillPrefix(node, depth, code);
}

void AdaptiveHuffmanTree::BuildPrefixTable() {
  inPrefix_.fill(false);
  inPrefix_[kRoot] = true;
  FillPrefix(child_[kRoot], 1, 0);
  FillPrefix(child_[kRoot] + 1, 1, 1);
}

void AdaptiveHuffmanTree::Rebuild() {
  // The leaves in their order, with halved frequencies (rounded up, so none
  // falls to 0).
  std::array<std::uint16_t, kSymbolCount> leafFrequency{};
  std::array<std::uint16_t, kSymbolCount> leafChild{};
  int leaves = 0;
  for (int node = 0; node < kNodeCount; ++node) {
    if (child_[node] >= kLeafBase) {
      leafFrequency[leaves] = U16((frequency_[node] + 1) / 2);
      leafChild[leaves] = child_[node];
      ++leaves;
    }
  }
  // Pairing nodes 2m and 2m + 1 from the bottom makes internal node m, and
  // each new node goes above every node of equal frequency. Both the leaves
  // and the new nodes come in order of frequency, so the nodes are laid out
  // as their merge, a leaf before a new node of equal frequency; new node m
  // can be placed once its pair is.
  int leaf = 0;
  int pair = 0;
  for (int node = 0; node < kNodeCount; ++node) {
    const bool pairPlaced = pair < kSymbolCount - 1 && 2 * pair + 1 < node;
    const int pairFrequency = pairPlaced ? frequency_[2 * pair] + frequency_[2 * pair + 1] : 0;
    if (leaf < kSymbolCount && (!pairPlaced || leafFrequency[leaf] <= pairFrequency)) {
      frequency_[node] = leafFrequency[leaf];
      child_[node] = leafChild[leaf];
      ++leaf;
    } else {
      frequency_[node] = U16(pairFrequency);
      child_[node] = U16(2 * pair);
      ++pair;
    }
  }
  for (int node = 0; node < kNodeCount; ++node) SetParentOfChildren(child_[node], node);
  BuildPrefixTable();
}

#if defined(__SSE2__)
int AdaptiveHuffmanTree::CountBelow(int from, int k) const {
  static_assert(kSearchWidth == 8, "one SSE2 register of frequencies");
  // Frequencies at most k - 1 saturate to 0 when k - 1 is taken from them.
  const __m128i highestBelow = _mm_set1_epi16(static_cast<short>(k - 1));
  for (int count = 0;; count += kSearchWidth) {
    const __m128i f =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(frequency_.data() + from + count));
    const __m128i below = _mm_cmpeq_epi16(_mm_subs_epu16(f, highestBelow), _mm_setzero_si128());
    // Two mask bits per frequency; the frequencies below k come first.
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(below));
    if (mask != 0xFFFF) return count + std::countr_one(mask) / 2;
  }
}
#else
int AdaptiveHuffmanTree::CountBelow(int from, int k) const {
  int count = 0;
  while (frequency_[from + count] < k) ++count;
  return count;
}
#endif

void AdaptiveHuffmanTree::Update(int symbol) {
  if (frequency_[kRoot] == kRebuildFrequency) Rebuild();
  // The root never moves: it is counted here, and the walk ends below it.
  ++frequency_[kRoot];
  int x = parent_[kLeafBase + symbol];
  do {
    const std::uint16_t k = ++frequency_[x];
    if (k > frequency_[x + 1]) {
      // Move the node above every node of lower frequency by exchanging it
      // with the last of them.
      const int l = x + 1 + CountBelow(x + 2, k);
      frequency_[x] = frequency_[l];
      frequency_[l] = k;
      const int i = child_[x];
      const int j = child_[l];
      SetParentOfChildren(i, l);
      child_[l] = U16(i);
      SetParentOfChildren(j, x);
      child_[x] = U16(j);
      if ((i < kLeafBase || j < kLeafBase) && (inPrefix_[x] || inPrefix_[l])) {
        RefillPrefixAt(x);
        RefillPrefixAt(l);
      }
      x = l;
    }
    x = parent_[x];
  } while (x != kRoot);
}

}  // namespace zorv::base::lzhuf
