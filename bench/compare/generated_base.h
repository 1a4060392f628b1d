// The signature bases the comparison loads: the shipped records alone, or
// the shipped records followed by random ones up to a given count. Random
// records have random lead bytes, check values taken from the CRC table,
// every file kind, distinct names, and match no file of the tree. Their
// region 1 is 1 to 64 bytes long, short ones frequent, as in bases of real
// programs; their anchors (sample and offset of region 1) come in two shapes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "compare/random_source.h"

namespace zorv::bench {

// The longest region 1 a random record gets.
inline constexpr std::uint16_t kLongestRegion1 = 64;

// A length of region 1 for a random record, from 1 to kLongestRegion1: most
// of them from 3 to 18 bytes, a few of 1 or 2, the rest longer.
std::uint16_t RandomRegion1Length(RandomSource& random);

enum class AnchorShape {
  kShippedOnly,   // the shipped records and nothing else
  kConcentrated,  // a few hundred (sample, offset) places per kind, as bases of real programs
  kUniform,       // spread evenly over every offset of every sample: the worst case
};

struct BaseRecipe {
  AnchorShape shape = AnchorShape::kShippedOnly;
  std::size_t records = 0;  // the whole count, shipped records included

  bool operator==(const BaseRecipe&) const = default;
};

// "shipped", "100000 concentrated", "1000000 uniform".
std::string BaseLabel(const BaseRecipe& recipe);

struct BaseFacts {
  std::size_t records = 0;
  std::uint64_t fileBytes = 0;     // the size of zorv.avb
  std::uint64_t streamBytes = 0;   // its compressed stream
  std::uint64_t decodedBytes = 0;  // what the stream decodes to
};

// Writes zorv.avb and zorv.klb for `recipe` into `folder` (made when missing),
// built with the base builder's own functions from the source text
// `shippedSource`, dated today so that no run draws the age warning. A
// folder already holding that base (a stamp says so) is kept as it is.
bool WriteGeneratedBase(const std::string& shippedSource, const BaseRecipe& recipe,
                        const std::string& folder, BaseFacts* facts, std::string* error);

}  // namespace zorv::bench
