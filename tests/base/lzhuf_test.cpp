#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/lzhuf_codec.h"
#include "base/lzhuf_encoder.h"
#include "base/lzhuf_params.h"
#include "base/lzhuf_position_code.h"
#include "base/memory_codec.h"
#include "classic_codec.h"

namespace zorv::base {
namespace {

using Bytes = std::vector<std::uint8_t>;

LzhufOutcome DecodeBytes(const Bytes& stream, std::int32_t length, Bytes* out) {
  out->clear();
  MemoryCodecReader reader(stream);
  MemoryCodecWriter writer(*out);
  return LzhufDecode(length, reader, writer);
}

Bytes RoundTrip(const Bytes& input) {
  const Bytes stream = LzhufEncode(input);
  Bytes out;
  EXPECT_EQ(DecodeBytes(stream, static_cast<std::int32_t>(input.size()), &out),
            LzhufOutcome::kComplete);
  return out;
}

Bytes RandomBytes(std::size_t n, unsigned seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(0, alphabet - 1);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(dist(rng));
  return b;
}

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

std::string Bits(const lzhuf::PositionCode& c) {
  std::string s;
  for (int i = c.length - 1; i >= 0; --i) s += ((c.code >> i) & 1) ? '1' : '0';
  return s;
}

TEST(LzhufPositionCode, CodesFollowTheCanonicalRule) {
  using lzhuf::kPositionEncode;
  EXPECT_EQ(Bits(kPositionEncode[0]), "000");
  EXPECT_EQ(Bits(kPositionEncode[1]), "0010");
  EXPECT_EQ(Bits(kPositionEncode[3]), "0100");
  EXPECT_EQ(Bits(kPositionEncode[4]), "01010");
  EXPECT_EQ(Bits(kPositionEncode[12]), "100100");
  EXPECT_EQ(Bits(kPositionEncode[23]), "101111");
  EXPECT_EQ(Bits(kPositionEncode[24]), "1100000");
  EXPECT_EQ(Bits(kPositionEncode[48]), "11110000");
  EXPECT_EQ(Bits(kPositionEncode[63]), "11111111");
  const int lengthsByValue[][2] = {{0, 3}, {1, 4}, {3, 4}, {4, 5}, {11, 5}, {12, 6},
                                   {23, 6}, {24, 7}, {47, 7}, {48, 8}, {63, 8}};
  for (const auto& [value, length] : lengthsByValue) {
    EXPECT_EQ(kPositionEncode[value].length, length) << "value " << value;
  }
}

TEST(LzhufPositionCode, DecodeTablesNameTheCodeEachByteBeginsWith) {
  using lzhuf::kPositionDecode;
  // Every byte that begins with a value's code maps to that value, and the
  // tables cover all 256 bytes in runs of 2^(8 - length).
  const struct {
    int firstByte, lastByte, value, length;
  } runs[] = {
      {0x00, 0x1F, 0, 3},  {0x20, 0x2F, 1, 4},  {0x40, 0x4F, 3, 4},
      {0x50, 0x57, 4, 5},  {0x90, 0x93, 12, 6}, {0xB0, 0xB3, 20, 6}, {0xC0, 0xC1, 24, 7},
      {0xF0, 0xF0, 48, 8}, {0xFF, 0xFF, 63, 8},
  };
  for (const auto& run : runs) {
    for (int b = run.firstByte; b <= run.lastByte; ++b) {
      EXPECT_EQ(kPositionDecode.value[b], run.value) << "byte " << b;
      EXPECT_EQ(kPositionDecode.length[b], run.length) << "byte " << b;
    }
  }
  int covered[64] = {};
  for (int b = 0; b < 256; ++b) ++covered[kPositionDecode.value[b]];
  for (int v = 0; v < 64; ++v) EXPECT_EQ(covered[v], 1 << (8 - lzhuf::kPositionEncode[v].length));
}

TEST(LzhufDecode, FreshTreeCodesAreTheHandDerivedOnes) {
  // In the fresh tree the all-first-children path from the root ends at the
  // leaf of 't' after 8 bits, the all-second-children path at 's' after 9.
  Bytes out;
  EXPECT_EQ(DecodeBytes({0x00}, 1, &out), LzhufOutcome::kComplete);
  EXPECT_EQ(out, Text("t"));
  EXPECT_EQ(DecodeBytes({0xFF, 0x80}, 1, &out), LzhufOutcome::kComplete);
  EXPECT_EQ(out, Text("s"));
}

TEST(LzhufDecode, LengthZeroOrNegativeReadsNothing) {
  const Bytes stream = {0x12, 0x34};
  for (const std::int32_t length : {0, -1, INT32_MIN}) {
    MemoryCodecReader reader(stream);
    Bytes out;
    MemoryCodecWriter writer(out);
    EXPECT_EQ(LzhufDecode(length, reader, writer), LzhufOutcome::kComplete);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(reader.requests(), 0);
  }
}

TEST(LzhufDecode, StreamEndingSlightlyEarlyReadsZeros) {
  // The empty stream decodes like a stream of zero bytes: the fresh tree's
  // all-zero code, then whatever the updated tree makes of more zeros.
  Bytes fromEmpty;
  Bytes fromZeros;
  EXPECT_EQ(DecodeBytes({}, 100, &fromEmpty), LzhufOutcome::kComplete);
  EXPECT_EQ(DecodeBytes(Bytes(200, 0), 100, &fromZeros), LzhufOutcome::kComplete);
  ASSERT_GE(fromEmpty.size(), 100u);
  EXPECT_EQ(fromEmpty, fromZeros);
  EXPECT_EQ(fromEmpty[0], 't');
}

TEST(LzhufDecode, StopsAfterAWholeBufferPastTheEnd) {
  MemoryCodecReader reader({});
  Bytes out;
  MemoryCodecWriter writer(out);
  EXPECT_EQ(LzhufDecode(INT32_MAX, reader, writer), LzhufOutcome::kStreamTooShort);
  // The reader is asked exactly once more than the limit allows.
  EXPECT_EQ(reader.requests(), kLzhufOverrunLimit + 1);
  EXPECT_LT(out.size(), 100000u);
}

// Against the decoder that reads a byte per call: the same outcome, the same
// bytes, and a reader asked at the same points, whatever the block size.
// Blocks of one byte show every single request; with larger blocks the
// blocks asked for are those that hold the requested bytes, then one
// empty block for each request past the end.
TEST(LzhufDecode, ReadsAndDecodesAsTheByteAtATimeDecoder) {
  const Bytes records = [] {
    Bytes b;
    for (int i = 0; i < 3000; ++i) {
      const std::string line = "Record." + std::to_string(i * 7919 % 10007) + ";";
      b.insert(b.end(), line.begin(), line.end());
    }
    return b;
  }();
  const Bytes random = RandomBytes(20000, 5);
  const Bytes recordStream = LzhufEncode(records);
  const struct {
    const char* what;
    Bytes stream;
    std::int64_t length;
  } cases[] = {
      {"records, whole", recordStream, static_cast<std::int64_t>(records.size())},
      {"records, a little longer", recordStream, static_cast<std::int64_t>(records.size()) + 500},
      {"records, cut short", Bytes(recordStream.begin(), recordStream.begin() + 3000),
       static_cast<std::int64_t>(records.size())},
      {"records, far too long", recordStream, INT32_MAX},
      {"random, whole", LzhufEncode(random), static_cast<std::int64_t>(random.size())},
      {"random, a prefix", LzhufEncode(random), 777},
      {"noise", RandomBytes(9000, 6), 40000},
      {"empty", {}, 5000},
      {"nothing asked", RandomBytes(100, 7), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto length = static_cast<std::int32_t>(c.length);
    classic::ByteReader classicReader(c.stream);
    Bytes expected;
    classic::ByteWriter classicWriter(expected);
    const LzhufOutcome expectedOutcome = classic::Decode(length, classicReader, classicWriter);
    const std::int64_t byteRequests = classicReader.requests();
    const auto size = static_cast<std::int64_t>(c.stream.size());
    for (const std::size_t blockSize : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
      SCOPED_TRACE("blocks of " + std::to_string(blockSize));
      MemoryCodecReader reader(c.stream, blockSize);
      Bytes out;
      MemoryCodecWriter writer(out);
      EXPECT_EQ(LzhufDecode(length, reader, writer), expectedOutcome);
      EXPECT_EQ(out, expected);
      const auto block = static_cast<std::int64_t>(blockSize);
      const std::int64_t inStream = std::min(byteRequests, size);
      EXPECT_EQ(reader.requests(), (inStream + block - 1) / block + (byteRequests - inStream));
    }
  }
}

// Notes how many decoded bytes its writer's vector holds each time it is
// asked for a byte.
class WatchingByteReader final : public classic::ByteReader {
 public:
  WatchingByteReader(const Bytes& stream, const Bytes& out) : ByteReader(stream), out_(out) {}
  int ReadByte() override {
    seen.push_back(out_.size());
    return ByteReader::ReadByte();
  }
  std::vector<std::size_t> seen;

 private:
  const Bytes& out_;
};

// The same for one-byte blocks.
class WatchingBlockReader final : public CodecReader {
 public:
  WatchingBlockReader(const Bytes& stream, const Bytes& out) : reader_(stream, 1), out_(out) {}
  std::span<const std::uint8_t> NextBlock() override {
    seen.push_back(out_.size());
    return reader_.NextBlock();
  }
  std::vector<std::size_t> seen;

 private:
  MemoryCodecReader reader_;
  const Bytes& out_;
};

// The decoder hands bytes over when its window wraps: the first time after
// the bytes that fill the ring from its first position, then every window.
std::size_t HandedOverAfter(std::size_t decoded) {
  const auto first = static_cast<std::size_t>(lzhuf::kWindowSize - lzhuf::kFirstPosition);
  if (decoded < first) return 0;
  return first + (decoded - first) / lzhuf::kWindowSize * lzhuf::kWindowSize;
}

// Each block is asked for at the symbol where the byte-at-a-time decoder
// asks for that byte: the decoded bytes handed over by then are the same,
// also around every wrap of the window and past the end of the stream.
TEST(LzhufDecode, AsksForEachBlockAtTheByteAtATimeDecodersStep) {
  const Bytes input = [] {
    Bytes b = RandomBytes(30000, 8, 40);
    const Bytes more = RandomBytes(20000, 9);
    b.insert(b.end(), more.begin(), more.end());
    return b;
  }();
  const Bytes stream = LzhufEncode(input);
  const Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() - 40));
  for (const Bytes* s : {&stream, &cut}) {
    SCOPED_TRACE(s == &stream ? "whole stream" : "stream cut short");
    const auto length = static_cast<std::int32_t>(input.size());
    Bytes expected;
    WatchingByteReader classicReader(*s, expected);
    classic::ByteWriter classicWriter(expected);
    classic::Decode(length, classicReader, classicWriter);
    Bytes out;
    WatchingBlockReader reader(*s, out);
    MemoryCodecWriter writer(out);
    LzhufDecode(length, reader, writer);
    ASSERT_EQ(out, expected);
    ASSERT_EQ(reader.seen.size(), classicReader.seen.size());
    ASSERT_GT(HandedOverAfter(expected.size()), 10u * lzhuf::kWindowSize);
    for (std::size_t i = 0; i < reader.seen.size(); ++i) {
      ASSERT_EQ(reader.seen[i], HandedOverAfter(classicReader.seen[i])) << "request " << i;
    }
  }
}

TEST(LzhufDecode, ALengthReachedWithinTheOverrunLimitCompletes) {
  // A 1-byte stream that claims a little more than it holds: padding zeros
  // are decoded while fewer than 4097 end reports have been made.
  Bytes out;
  EXPECT_EQ(DecodeBytes(LzhufEncode(Text("abc")), 3000, &out), LzhufOutcome::kComplete);
  EXPECT_GE(out.size(), 3000u);
}

TEST(LzhufRoundTrip, SmallInputs) {
  const Bytes cases[] = {
      {},
      Text("A"),
      Text("    "),  // a match into the initial spaces of the window
      Text("abababababababababababab"),
      Bytes(61, 'x'),  // a match that overlaps the bytes it produces
      Bytes(5000, 0),  // wraps the window
      Text("The quick brown fox jumps over the lazy dog. The quick brown fox."),
  };
  for (const Bytes& input : cases) EXPECT_EQ(RoundTrip(input), input) << input.size() << " bytes";
}

TEST(LzhufRoundTrip, EncoderFindsMatches) {
  const Bytes repetitive = [] {
    Bytes b;
    const Bytes unit = RandomBytes(500, 7);
    for (int i = 0; i < 40; ++i) b.insert(b.end(), unit.begin(), unit.end());
    return b;
  }();
  const Bytes stream = LzhufEncode(repetitive);
  EXPECT_LT(stream.size(), repetitive.size() / 10);
  EXPECT_EQ(RoundTrip(repetitive), repetitive);
}

TEST(LzhufRoundTrip, RandomInputsOfManySizes) {
  for (const std::size_t n : {1u, 2u, 3u, 59u, 60u, 61u, 4095u, 4096u, 4097u, 100000u}) {
    EXPECT_EQ(RoundTrip(RandomBytes(n, static_cast<unsigned>(n))), RandomBytes(n, static_cast<unsigned>(n)));
    EXPECT_EQ(RoundTrip(RandomBytes(n, 3, 4)), RandomBytes(n, 3, 4)) << n;
  }
}

TEST(LzhufRoundTrip, MultiMegabyteInputRebuildsTheTreeManyTimes) {
  // 3 MB in which a third of the bytes are noise, so matches stay short: hundreds
  // of thousands of symbols, and the tree is rebuilt every 32768 of them.
  Bytes input;
  const Bytes noise = RandomBytes(3 << 20, 11, 16);
  std::mt19937 rng(5);
  for (std::size_t i = 0; i < noise.size(); ++i) {
    input.push_back(rng() % 3 == 0 ? noise[i] : static_cast<std::uint8_t>('A' + i % 26));
  }
  EXPECT_EQ(RoundTrip(input), input);
}

}  // namespace
}  // namespace zorv::base
