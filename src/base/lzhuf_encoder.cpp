#include "base/lzhuf_encoder.h"

#include <algorithm>
#include <array>

#include "base/lzhuf_position_code.h"
#include "base/lzhuf_tree.h"

namespace zorv::base {
namespace {

using namespace lzhuf;

// Bits are packed most significant first; the last byte is padded with 0.
class BitOutput {
 public:
  explicit BitOutput(std::vector<std::uint8_t>& out) : out_(out) {}

  void Put(std::uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      current_ = static_cast<std::uint8_t>((current_ << 1) | ((bits >> i) & 1));
      if (++filled_ == 8) {
        out_.push_back(current_);
        current_ = 0;
        filled_ = 0;
      }
    }
  }

  void Finish() {
    if (filled_ > 0) out_.push_back(static_cast<std::uint8_t>(current_ << (8 - filled_)));
    filled_ = 0;
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint8_t current_ = 0;
  int filled_ = 0;
};

void EncodeSymbol(AdaptiveHuffmanTree& tree, BitOutput& out, int symbol) {
  // Walk from the leaf to the root, noting at each step whether the node is
  // its parent's second child; the code is that path read from the root.
  std::array<std::uint8_t, kSymbolCount> path{};
  int depth = 0;
  for (int node = tree.Parent(kLeafBase + symbol); node != kRoot;) {
    const int parent = tree.Parent(node);
    path[depth++] = static_cast<std::uint8_t>(node - tree.Child(parent));
    node = parent;
  }
  while (depth > 0) out.Put(path[--depth], 1);
  tree.Update(symbol);
}

void EncodePosition(BitOutput& out, int position) {
  const PositionCode code = kPositionEncode[position >> kPositionLowBits];
  out.Put(code.code, code.length);
  out.Put(static_cast<std::uint32_t>(position) & (kPositionValues - 1), kPositionLowBits);
}

// Longest-match search over the history: the initial spaces followed by the
// input, so the first matches can reach back into the spaces as the decoder's
// window holds them. Chains of earlier positions with the same three leading
// bytes, limited in length to keep the builder fast on repetitive data.
class MatchFinder {
 public:
  static constexpr int kHashBits = 15;
  static constexpr int kMaxChain = 256;

  explicit MatchFinder(const std::vector<std::uint8_t>& history)
      : history_(history), head_(std::size_t{1} << kHashBits, -1), previous_(kWindowSize, -1) {}

  struct Match {
    int length = 0;
    std::int64_t source = 0;
  };

  // Makes `position` findable (when three bytes start there).
  void Insert(std::int64_t position) {
    if (position + kMinMatch > static_cast<std::int64_t>(history_.size())) return;
    const std::size_t h = Hash(position);
    previous_[static_cast<std::size_t>(position & kWindowMask)] = head_[h];
    head_[h] = position;
  }

  // The longest match for `position` of at most `limit` bytes whose source
  // lies within the window behind it.
  [[nodiscard]] Match Longest(std::int64_t position, int limit) const {
    Match best;
    if (limit < kMinMatch) return best;
    std::int64_t candidate = head_[Hash(position)];
    for (int tries = 0; tries < kMaxChain && candidate >= 0; ++tries) {
      if (position - candidate > kWindowSize) break;
      const int length = CommonLength(candidate, position, limit);
      if (length > best.length) {
        best = {length, candidate};
        if (length == limit) break;
      }
      const std::int64_t next = previous_[static_cast<std::size_t>(candidate & kWindowMask)];
      if (next >= candidate) break;  // the slot was reused by a newer position
      candidate = next;
    }
    return best;
  }

 private:
  [[nodiscard]] std::size_t Hash(std::int64_t position) const {
    const auto* p = history_.data() + position;
    const std::uint32_t v = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  [[nodiscard]] int CommonLength(std::int64_t a, std::int64_t b, int limit) const {
    int n = 0;
    while (n < limit && history_[static_cast<std::size_t>(a + n)] ==
                            history_[static_cast<std::size_t>(b + n)]) {
      ++n;
    }
    return n;
  }

  const std::vector<std::uint8_t>& history_;
  std::vector<std::int64_t> head_;
  std::vector<std::int64_t> previous_;  // indexed by position modulo the window
};

}  // namespace

std::vector<std::uint8_t> LzhufEncode(std::span<const std::uint8_t> input) {
  std::vector<std::uint8_t> history(kFirstPosition + input.size());
  std::fill_n(history.begin(), kFirstPosition, kInitialFill);
  std::copy(input.begin(), input.end(), history.begin() + kFirstPosition);
  const auto end = static_cast<std::int64_t>(history.size());

  std::vector<std::uint8_t> stream;
  BitOutput out(stream);
  AdaptiveHuffmanTree tree;
  MatchFinder finder(history);
  for (std::int64_t p = 0; p < kFirstPosition; ++p) finder.Insert(p);

  std::int64_t position = kFirstPosition;
  while (position < end) {
    const int limit = static_cast<int>(std::min<std::int64_t>(kMaxMatch, end - position));
    const MatchFinder::Match match = finder.Longest(position, limit);
    int advance = 1;
    if (match.length >= kMinMatch) {
      EncodeSymbol(tree, out, kMatchSymbolBias + match.length);
      EncodePosition(out, static_cast<int>(position - match.source - 1));
      advance = match.length;
    } else {
      EncodeSymbol(tree, out, history[static_cast<std::size_t>(position)]);
    }
    for (int k = 0; k < advance; ++k) finder.Insert(position + k);
    position += advance;
  }
  out.Finish();
  return stream;
}

}  // namespace zorv::base
