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
  pending_.fill(0);
  topStart_ = kRoot;
  batchLeft_ = 0;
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

std::uint16_t AdaptiveHuffmanTree::Frequency(int node) const {
  int count = frequency_[node];
  if (node >= topStart_ && node != kRoot) {
    for (int held = topStart_; held < kRoot; ++held) {
      if (pending_[held] == 0) continue;
      for (int n = held; n != kRoot; n = parent_[n]) {
        if (n == node) count += pending_[held];
      }
    }
  }
  return U16(count);
}

void AdaptiveHuffmanTree::SettleTop() {
  // Children come before their parents, so a count passed up is passed on
  // again in its turn; what reaches the root is dropped, as the root has
  // been counted.
  for (int node = topStart_; node < kRoot; ++node) {
    const std::uint16_t count = pending_[node];
    pending_[node] = 0;
    frequency_[node] = U16(frequency_[node] + count);
    pending_[parent_[node]] = U16(pending_[parent_[node]] + count);
  }
  pending_[kRoot] = 0;
}

void AdaptiveHuffmanTree::StartBatch() {
  SettleTop();
  // Shorter batches would settle and choose more often than they save.
  constexpr int kShortestBatch = 64;
  // The top grows downwards from the root's children while the batch it
  // allows stays long enough: `node` may join when every top node from it
  // on is at least the batch below the next one (the root's children always
  // are) and the node before it more than the batch below it.
  int top = kRoot;
  int batch = kShortestBatch;
  int leastGap = kRebuildFrequency;
  for (int node = kRoot - 1; node > 0; --node) {
    if (node < kRoot - 1) leastGap = std::min(leastGap, frequency_[node + 1] - frequency_[node]);
    const int allowed = std::min(leastGap, frequency_[node] - frequency_[node - 1] - 1);
    if (allowed < kShortestBatch) break;
    top = node;
    batch = allowed;
  }
  topStart_ = top;
  batchLeft_ = batch;
}

void AdaptiveHuffmanTree::Update(int symbol) {
  if (frequency_[kRoot] == kRebuildFrequency) {
    SettleTop();
    Rebuild();
    batchLeft_ = 0;
  }
  if (batchLeft_ == 0) StartBatch();
  --batchLeft_;
  // The root never moves: it is counted here, and the walk ends below it.
  ++frequency_[kRoot];
  int x = parent_[kLeafBase + symbol];
  while (x < topStart_) {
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
  }
  ++pending_[x];
}

}  // namespace zorv::base::lzhuf
