// The shared helpers: ASCII case, name splitting, little-endian fields,
// hexadecimal text.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "common/ascii_case.h"
#include "common/hex.h"
#include "common/little_endian.h"
#include "common/name_parts.h"

namespace zorv::common {
namespace {

TEST(AsciiCase, MapsOnlyAsciiLetters) {
  // The characters just outside the letter ranges, "{" and "`" around a-z and "@" before A, must
  // come back unchanged, as must bytes from 0x80 up.
  EXPECT_EQ(UpperAscii("abz{`@AZ09 \xE4\xFF\x01"), "ABZ{`@AZ09 \xE4\xFF\x01");
  EXPECT_TRUE(EqualIgnoringAsciiCase("Love.Vbs", "LOVE.VBS"));
  // These two bytes differ only by 0x20, as the two cases of an ASCII letter do, so folding by
  // that bit alone would wrongly match them.
  EXPECT_FALSE(EqualIgnoringAsciiCase("\xE4", "\xC4"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("ab", "abc"));
}

// The directory keeps its last separator and the extension its dot, so the three parts joined give
// the full name again. Only a dot after the last separator counts: "/tmp/a.b/readme" has no
// extension.
TEST(SplitName, DirectoryNameAndExtension) {
  const struct {
    std::string_view full, separators, directory, name, extension;
  } cases[] = {
      {"C:\\WORK\\LOVE.VBS", "\\:", "C:\\WORK\\", "LOVE", ".VBS"},
      {"C:LOVE.VBS", "\\:", "C:", "LOVE", ".VBS"},
      {"/tmp/a.b/readme", "/\\:", "/tmp/a.b/", "readme", ""},
      {"archive.tar.gz", "/", "", "archive.tar", ".gz"},
      {".profile", "/", "", "", ".profile"},
      {"dir/", "/", "dir/", "", ""},
  };
  for (const auto& c : cases) {
    const NameParts parts = SplitName(c.full, c.separators);
    EXPECT_EQ(parts.directory, c.directory) << c.full;
    EXPECT_EQ(parts.name, c.name) << c.full;
    EXPECT_EQ(parts.extension, c.extension) << c.full;
  }
}

TEST(LittleEndian, ReadsAndWritesLowByteFirst) {
  std::array<std::uint8_t, 4> bytes{};
  PutLe(bytes.data(), 4, 0x80FF0102u);
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{0x02, 0x01, 0xFF, 0x80}));
  EXPECT_EQ(Le16(bytes.data()), 0x0102);
  EXPECT_EQ(Le32(bytes.data()), 0x80FF0102u);
  // The top byte 0x80 sets the sign bit, so the signed read is negative.
  EXPECT_EQ(Le32Signed(bytes.data()), static_cast<std::int32_t>(0x80FF0102u));
  // Three bytes from an odd offset, 01 FF 80, give 0x80FF01.
  EXPECT_EQ(GetLe(bytes.data() + 1, 3), 0x80FF01u);
}

TEST(Hex, UpperCaseHighNibbleFirst) {
  // 0x0A and 0xA0 would swap if the nibbles were reversed.
  const struct {
    std::uint8_t byte;
    const char* text;
  } cases[] = {{0x00, "00"}, {0x09, "09"}, {0x0A, "0A"}, {0xA0, "A0"}, {0x5F, "5F"}, {0xFF, "FF"}};
  for (const auto& c : cases) {
    const auto pair = HexByte(c.byte);
    EXPECT_EQ(std::string(pair.begin(), pair.end()), c.text);
  }
  const std::uint8_t bytes[] = {0xDE, 0xAD, 0x01};
  EXPECT_EQ(HexText(bytes, 3), "DEAD01");
  EXPECT_EQ(HexDigitValue('f'), 15);
  EXPECT_EQ(HexDigitValue('F'), 15);
  EXPECT_EQ(HexDigitValue('9'), 9);
  EXPECT_EQ(HexDigitValue('g'), -1);
}

}  // namespace
}  // namespace zorv::common
