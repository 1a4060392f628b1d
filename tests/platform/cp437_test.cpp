#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace zorv::platform {
namespace {

TEST(ConsoleTextToUtf8, WritesTheBannerCharactersAsUtf8) {
  // Full block, upper half block, the square, between ASCII.
  EXPECT_EQ(ConsoleTextToUtf8("\xDB\xDF\xDF\xDB"), "\u2588\u2580\u2580\u2588");
  EXPECT_EQ(ConsoleTextToUtf8(" \xFE Update: "), " \u25A0 Update: ");
}

TEST(ConsoleTextToUtf8, MapsTheWholeUpperHalf) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  };
  const Case cases[] = {
      {0x80, "\u00C7"}, {0x9E, "\u20A7"}, {0x9F, "\u0192"}, {0xA9, "\u2310"},
      {0xB0, "\u2591"}, {0xC5, "\u253C"}, {0xE0, "\u03B1"}, {0xE1, "\u00DF"},
      {0xEC, "\u221E"}, {0xF9, "\u2219"}, {0xFD, "\u00B2"}, {0xFF, "\u00A0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConsoleTextToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8)
        << "byte 0x" << std::hex << int{c.byte};
  }
  // Every byte of the upper half becomes a character of its own.
  for (int b = 0x80; b <= 0xFF; ++b) {
    EXPECT_GE(Cp437UpperHalf(static_cast<unsigned char>(b)), 0xA0u) << b;
  }
}

TEST(ConsoleTextToUtf8, PassesUtf8NamesAndAsciiThrough) {
  EXPECT_EQ(ConsoleTextToUtf8("caf\xC3\xA9.txt"), "caf\xC3\xA9.txt");
  EXPECT_EQ(ConsoleTextToUtf8("\xE2\x82\xAC \xF0\x9F\x98\x80"), "\xE2\x82\xAC \xF0\x9F\x98\x80");
  EXPECT_EQ(ConsoleTextToUtf8("plain\r\a"), "plain\r\a");
}

TEST(ConsoleTextToUtf8, TakesBrokenOrOverlongUtf8AsCodePage437) {
  // A lead byte without its continuation, an overlong form, a surrogate.
  EXPECT_EQ(ConsoleTextToUtf8("\xC3("), "\u251C(");
  EXPECT_EQ(ConsoleTextToUtf8("\xC0\xAF"), "\u2514\u00BB");
  EXPECT_EQ(ConsoleTextToUtf8("\xED\xA0\x80"), "\u03C6\u00E1\u00C7");
}

}  // namespace
}  // namespace zorv::platform
