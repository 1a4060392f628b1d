#include "base/lzhuf_tree.h"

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
  frequency_[kNodeCount] = kSentinel;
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

void AdaptiveHuffmanTree::BuildPrefixTable() {
  inPrefix_.fill(false);
  inPrefix_[kRoot] = true;
  FillPrefix(child_[kRoot], 1, 0);
  FillPrefix(child_[kRoot] + 1, 1, 1);
}

void AdaptiveHuffmanTree::Rebuild() {
  // Gather the leaves at the bottom with halved frequencies (rounded up, so
  // none falls to 0), keeping their order.
  int next = 0;
  for (int node = 0; node < kNodeCount; ++node) {
    if (child_[node] >= kLeafBase) {
      frequency_[next] = U16((frequency_[node] + 1) / 2);
      child_[next] = child_[node];
      ++next;
    }
  }
  // Pair them up again from the bottom; each new node goes above every
  // existing node of equal frequency.
  for (int i = 0, j = kSymbolCount; j < kNodeCount; i += 2, ++j) {
    const std::uint16_t f = U16(frequency_[i] + frequency_[i + 1]);
    int k = j - 1;
    while (f < frequency_[k]) --k;
    ++k;
    for (int m = j; m > k; --m) {
      frequency_[m] = frequency_[m - 1];
      child_[m] = child_[m - 1];
    }
    frequency_[k] = f;
    child_[k] = U16(i);
  }
  for (int node = 0; node < kNodeCount; ++node) SetParentOfChildren(child_[node], node);
  BuildPrefixTable();
}

void AdaptiveHuffmanTree::Update(int symbol) {
  if (frequency_[kRoot] == kRebuildFrequency) Rebuild();
  int x = parent_[kLeafBase + symbol];
  bool prefixMoved = false;
  do {
    const std::uint16_t k = ++frequency_[x];
    if (k > frequency_[x + 1]) {
      // Move the node above every node of lower frequency by exchanging it
      // with the last of them.
      int l = x + 1;
      while (frequency_[l + 1] < k) ++l;
      prefixMoved |= inPrefix_[x] || inPrefix_[l];
      frequency_[x] = frequency_[l];
      frequency_[l] = k;
      const int i = child_[x];
      const int j = child_[l];
      SetParentOfChildren(i, l);
      child_[l] = U16(i);
      SetParentOfChildren(j, x);
      child_[x] = U16(j);
      x = l;
    }
    x = parent_[x];
  } while (x != 0);
  if (prefixMoved) BuildPrefixTable();
}

}  // namespace zorv::base::lzhuf
