// The progress line's form of a name: whole below 55 bytes, otherwise the
// directory part elided and an over-long name cut to 40 bytes.
#include "app/name_display.h"

#include <gtest/gtest.h>

#include "platform/test_platform.h"

namespace zorv::app {
namespace {

// A platform that speaks Win32 names: "\" and ":" end a directory part.
class WindowsNamesPlatform : public platform::TestPlatform {
 public:
  WindowsNamesPlatform() : TestPlatform("/nonexistent") {}
  std::string_view Separators() const override { return "\\:"; }
  char DirectorySeparator() const override { return '\\'; }
};

const std::string k48(48, 'N');
const std::string k60 = "ABCDEFGHIJ" + std::string(50, 'n');
const std::string k40 = k60.substr(0, 40);

struct DisplayCase {
  std::string fullName;
  std::string shown;
};

TEST(NameDisplayTest, PosixNamesElideTheirDirectoryWithSlashes) {
  const platform::TestPlatform host("/nonexistent");
  const DisplayCase cases[] = {
      {"/" + std::string(49, 'a') + ".EXE", "/" + std::string(49, 'a') + ".EXE"},  // 54: whole
      {"C:/" + k48 + ".EXE", "/.../" + k48 + ".EXE"},                              // 55
      {"/X/" + k60 + ".COM", "/.../" + k40 + "[...].COM"},
      {"C:\\X\\" + k60 + ".COM", "/.../" + k40 + "[...].COM"},
      {"sub/" + std::string(51, 'r'), ".../" + std::string(51, 'r')},  // relative, no extension
      // Name and extension of exactly 55 bytes stay whole; 56 are cut.
      {"/d/" + std::string(51, 'w') + ".EXE", "/.../" + std::string(51, 'w') + ".EXE"},
      {"/d/" + std::string(52, 'w') + ".EXE", "/.../" + std::string(40, 'w') + "[...].EXE"},
      // A dot in a directory is no extension.
      {"/a.b/" + std::string(60, 'z'), "/.../" + std::string(40, 'z') + "[...]"},
  };
  for (const DisplayCase& c : cases) {
    EXPECT_EQ(DisplayName(c.fullName, host), c.shown) << c.fullName;
  }
}

TEST(NameDisplayTest, DriveLetterNamesKeepTheirDrive) {
  const WindowsNamesPlatform windows;
  EXPECT_EQ(DisplayName("C:\\" + k48 + ".EXE", windows), "C:\\...\\" + k48 + ".EXE");
  EXPECT_EQ(DisplayName("C:\\X\\" + k60 + ".COM", windows), "C:\\...\\" + k40 + "[...].COM");
  // "/" separates nothing there: all of it is the name.
  EXPECT_EQ(DisplayName("C:\\a/" + k60, windows), "C:\\...\\a/" + k60.substr(0, 38) + "[...]");
}

}  // namespace
}  // namespace zorv::app
