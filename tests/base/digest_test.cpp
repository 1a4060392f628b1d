#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "base/digest_text.h"
#include "base/sha1.h"
#include "base/sha1_compress.h"
#include "classic_codec.h"

namespace zorv::base {
namespace {

std::string DigestOf(std::string_view text) {
  Sha1 sha;
  sha.Update({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  return DigestText(sha.Finish());
}

TEST(Sha1, KnownVectors) {
  EXPECT_EQ(DigestOf(""), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
  EXPECT_EQ(DigestOf("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_EQ(DigestOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983E441C3BD26EBAAE4AA1F95129E5E54670F1");
}

TEST(Sha1, MillionAsInUnevenPieces) {
  Sha1 sha;
  const std::vector<std::uint8_t> piece(4093, 'a');  // never a whole 64-byte block
  std::size_t left = 1000000;
  while (left > 0) {
    const std::size_t n = std::min(left, piece.size());
    sha.Update({piece.data(), n});
    left -= n;
  }
  EXPECT_EQ(DigestText(sha.Finish()), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F");
}

TEST(Sha1, PaddingBoundaries) {
  // 55 bytes fit the padding in one block, 56 need a second one, 64 are a
  // whole block.
  EXPECT_EQ(DigestOf(std::string(55, 'a')), "C1C8BBDC22796E28C0E15163D20899B65621D65A");
  EXPECT_EQ(DigestOf(std::string(56, 'a')), "C2DB330F6083854C99D4B5BFB6E8F29F201BE699");
  EXPECT_EQ(DigestOf(std::string(64, 'a')), "0098BA824B5C16427BD7A1122A5A442A25EC644D");
}

// Any cut of the input into pieces gives the digest the plain round loop
// gives for the whole: pieces
// that fill a started block, whole blocks taken straight from the input, and
// a rest kept for later.
TEST(Sha1, PiecesGiveTheDigestOfTheWhole) {
  std::vector<std::uint8_t> bytes(1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const Sha1Digest expected = classic::Sha1Of(bytes);
  for (const std::size_t piece : {1u, 3u, 63u, 64u, 65u, 130u, 999u}) {
    Sha1 sha;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      sha.Update(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
    }
    EXPECT_EQ(sha.Finish(), expected) << "pieces of " << piece;
  }
}

// Each compression function on its own, whichever one this processor makes
// Sha1 use: random blocks run one by one and all at once give the state the
// plain round loop gives for them.
TEST(Sha1, BothCompressionFunctionsGiveThePlainDigest) {
  std::mt19937 rng(8);
  std::vector<std::uint8_t> blocks(64 * 37);
  for (auto& b : blocks) b = static_cast<std::uint8_t>(rng());
  const Sha1Digest expected = classic::Sha1Of(blocks);
  // The digest of 37 whole blocks is their state after the padding block.
  auto digestWith = [&](auto compress, std::size_t blocksPerCall) {
    sha1::State state = sha1::kInitialState;
    for (std::size_t n = 0; n < 37; n += blocksPerCall) {
      compress(state, blocks.data() + 64 * n, std::min<std::size_t>(blocksPerCall, 37 - n));
    }
    std::array<std::uint8_t, 64> padding{0x80};
    const std::uint64_t bits = blocks.size() * 8;
    for (int i = 0; i < 8; ++i) padding[63 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    compress(state, padding.data(), 1);
    Sha1Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i) {
      digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
    }
    return digest;
  };
  for (const std::size_t perCall : {std::size_t{1}, std::size_t{37}}) {
    EXPECT_EQ(digestWith(sha1::CompressPortable, perCall), expected) << perCall;
    if (sha1::HasShaInstructions()) {
      EXPECT_EQ(digestWith(sha1::CompressWithShaInstructions, perCall), expected) << perCall;
    }
  }
}

}  // namespace
}  // namespace zorv::base
