/*
 * Feeds byte strings to a KeyDecoder and compares the key codes it hands out. A cursor or function
 * key comes out as two values, 0 and then a code, while an ordinary key is its own byte. Decode
 * flushes after feeding, which settles an Esc still waiting for more; tests that look at the
 * waiting itself drive the decoder step by step.
 */
#include "platform/key_decoder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zorv::platform {
namespace {

std::vector<int> Keys(KeyDecoder& decoder) {
  std::vector<int> keys;
  while (decoder.HasKey()) keys.push_back(decoder.PopKey());
  return keys;
}

std::vector<int> Decode(std::string_view bytes) {
  KeyDecoder decoder = KeyDecoder::Terminal();
  decoder.Feed(bytes);
  decoder.Flush();
  return Keys(decoder);
}

TEST(KeyDecoder, ReadsCursorAndFunctionKeysAsZeroAndCode) {
  struct Case {
    const char* bytes;
    int code;
  };
  const Case cases[] = {
      {"\x1b[A", 72},   {"\x1b[B", 80},   {"\x1b[C", 77},   {"\x1b[D", 75},
      {"\x1bOA", 72},   {"\x1b[H", 71},   {"\x1b[F", 79},   {"\x1b[1~", 71},
      {"\x1b[4~", 79},  {"\x1b[2~", 82},  {"\x1b[3~", 83},  {"\x1b[5~", 73},
      {"\x1b[6~", 81},  {"\x1bOP", 59},   {"\x1bOS", 62},   {"\x1b[15~", 63},
      {"\x1b[21~", 68}, {"\x1b[24~", 134}, {"\x1b[[A", 59},  {"\x1b[1;5A", 72},
  };
  for (const auto& c : cases) {
    // The + 1 leaves the Esc byte out of the failure message.
    EXPECT_EQ(Decode(c.bytes), (std::vector<int>{0, c.code})) << c.bytes + 1;
  }
}

TEST(KeyDecoder, TellsALoneEscFromASequence) {
  KeyDecoder decoder = KeyDecoder::Terminal();
  decoder.Feed("\x1b");
  EXPECT_TRUE(decoder.Unfinished());
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("[");
  EXPECT_TRUE(decoder.Unfinished());
  decoder.Feed("A");
  EXPECT_EQ(Keys(decoder), (std::vector<int>{0, 72}));

  // Nothing follows the Esc: it is the Esc key.
  decoder.Feed("\x1b");
  decoder.Flush();
  EXPECT_EQ(Keys(decoder), (std::vector<int>{27}));
}

TEST(KeyDecoder, EscBeforeAnOrdinaryKeyIsEscThenTheKey) {
  EXPECT_EQ(Decode("\x1by"), (std::vector<int>{27, 'y'}));
  // The second Esc settles the first as a key and starts a sequence itself: 27, then 0 and 80.
  EXPECT_EQ(Decode("\x1b\x1b[B"), (std::vector<int>{27, 0, 80}));
}

TEST(KeyDecoder, DropsUnknownSequencesWhole) {
  EXPECT_EQ(Decode("a\x1b[200~b"), (std::vector<int>{'a', 'b'}));
  // The sequence runs through its final byte c, so only q is left.
  EXPECT_EQ(Decode("\x1b[?1;2cq"), (std::vector<int>{'q'}));
  EXPECT_EQ(Decode("\x1bOzq"), (std::vector<int>{'q'}));
}

TEST(KeyDecoder, PlainInputHasNoSequences) {
  KeyDecoder decoder = KeyDecoder::Plain();
  decoder.Feed("\x1b[Ay");
  // Without a Flush, each byte must already be a key, the Esc included.
  EXPECT_FALSE(decoder.Unfinished());
  EXPECT_EQ(Keys(decoder), (std::vector<int>{27, '[', 'A', 'y'}));
}

}  // namespace
}  // namespace zorv::platform
