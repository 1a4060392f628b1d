// The adaptive Huffman tree of LZHUF over the 314 symbols (256 literals and
// 58 match lengths). Encoder and decoder keep identical trees: both update it
// after every symbol, so a code always means what the other side expects.
#pragma once

#include <array>
#include <cstdint>

#include "base/lzhuf_params.h"

namespace zorv::base::lzhuf {

class AdaptiveHuffmanTree {
 public:
  AdaptiveHuffmanTree() { Reset(); }

  // Every symbol with frequency 1, nodes paired in index order.
  void Reset();
  // Counts one more occurrence of `symbol` (rebuilding first when the root
  // has reached kRebuildFrequency) and restores the frequency order.
  void Update(int symbol);

  // Child entry of node `node`: the first child of an internal node (the
  // second is the next index), or kLeafBase + symbol for a leaf.
  [[nodiscard]] int Child(int node) const { return child_[node]; }
  // Parent of node `node` (0 for the root), or for kLeafBase + s the node
  // that is the leaf of symbol s.
  [[nodiscard]] int Parent(int entry) const { return parent_[entry]; }
  // The count of node `node`, counting the updates whose walk stopped below
  // it for the time being (see pending_).
  [[nodiscard]] std::uint16_t Frequency(int node) const;

  // Where the first kPrefixBits bits of a code lead from the root: the node
  // reached and how many of the bits it took (fewer when a leaf comes first).
  struct PrefixStep {
    std::uint16_t node;
    std::uint16_t bits;
  };
  // Seven bits take most codes of a base of random records to their last
  // two or three levels; more bits cost more in table upkeep than they save.
  static constexpr int kPrefixBits = 7;
  // The step for the next kPrefixBits stream bits, most significant first.
  [[nodiscard]] PrefixStep Prefix(unsigned bits) const { return prefix_[bits]; }

 private:
  void Rebuild();
  // Refills prefix_ from the tree and marks the nodes it passes.
  void BuildPrefixTable();
  // Refills the entries of prefix_ whose codes pass node `node`, which is
  // `depth` levels below the root on code `code`, and marks the nodes passed.
  void FillPrefix(int node, int depth, unsigned code);
  // Refills the entries whose codes pass node `node` after a subtree moved
  // there; nothing when the node lies kPrefixBits or more below the root.
  void RefillPrefixAt(int node);
  // Makes `parent` the parent of the node(s) a child entry names: a leaf's
  // symbol entry, or both children of an internal node.
  void SetParentOfChildren(int childEntry, int parent);

  // Adds the counts kept back at the top nodes to them and to the top nodes
  // above them.
  void SettleTop();
  // Settles the top and chooses the next top and the number of updates
  // it stays for.
  void StartBatch();

  // The number of nodes from `from` on whose frequency is below `k`: the
  // nodes before the first one of frequency `k` or more.
  [[nodiscard]] int CountBelow(int from, int k) const;

  // The search for the node to exchange with reads this many frequencies at
  // a time.
  static constexpr int kSearchWidth = 8;
  // kNodeCount frequencies in non-decreasing order, then sentinels no
  // frequency passes, as far as a search from the last node reads.
  std::array<std::uint16_t, kNodeCount + kSearchWidth> frequency_{};
  std::array<std::uint16_t, kNodeCount> child_{};
  std::array<std::uint16_t, kNodeCount + kSymbolCount> parent_{};
  // The nodes less than kPrefixBits below the root (and some that were, until
  // an exchange moved them down): only an exchange at one of them that moves
  // an internal node changes where a prefix leads, and then only the entries
  // of the two nodes exchanged are refilled. An exchange of two leaves keeps
  // the shape of the tree, and the table names nodes, not symbols. The whole
  // table is made afresh after every rebuild of the tree.
  std::array<bool, kNodeCount> inPrefix_{};
  std::array<PrefixStep, 1u << kPrefixBits> prefix_{};

  // Most of an update's walk is the climb through the nodes of highest
  // frequency, where exchanges are rare. The nodes from topStart_ up (an
  // ancestor always comes after its children, so they hold every ancestor
  // of each of them) are the top: for batchLeft_ more updates none of them
  // can be exchanged, as each is at least that many counts below the next
  // node and the node before them more than that below them. An update's
  // walk stops at the first top node it reaches and adds one to its
  // pending_ count; SettleTop passes those counts up when the batch ends.
  // The root is counted at every update, as its count decides the rebuild.
  int topStart_ = kRoot;
  int batchLeft_ = 0;
  std::array<std::uint16_t, kNodeCount> pending_{};
};

}  // namespace zorv::base::lzhuf
