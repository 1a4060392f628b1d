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
}

void AdaptiveHuffmanTree::Update(int symbol) {
  if (frequency_[kRoot] == kRebuildFrequency) Rebuild();
  int x = parent_[kLeafBase + symbol];
  do {
    const std::uint16_t k = ++frequency_[x];
    if (k > frequency_[x + 1]) {
      // Move the node above every node of lower frequency by exchanging it
      // with the last of them.
      int l = x + 1;
      while (frequency_[l + 1] < k) ++l;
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
}

}  // namespace zorv::base::lzhuf
