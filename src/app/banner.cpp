#include "app/banner.h"

#include <string>
#include <string_view>

#include "app/version.h"

namespace zorv::app {
namespace {

// Code page 437 block characters of the box.
constexpr char kFullBlock = '\xDB';
constexpr char kUpperHalfBlock = '\xDF';
constexpr std::size_t kInnerWidth = 49;

// The lines inside the box, each padded to the inner width.
constexpr std::string_view kBoxTexts[] = {
    " Zorv! Version " ZORV_VERSION,
    " Zorv project - open source rebuild",
    " Web: zorv.invalid  E-mail: dev@zorv.invalid",
    " No rights reserved - free to copy and change",
    "",
};

std::string Padded(std::string_view text) {
  std::string line(text);
  line.resize(kInnerWidth, ' ');
  return line;
}

// One line on the red box background; the red ends with the line's text.
void WriteBoxLine(platform::Platform& console, const std::string& line) {
  console.SetBackgroundColor(platform::kColorRed);
  console.Write(line);
  console.SetBackgroundColor(platform::kColorBlack);
  console.EndLine();
}

}  // namespace

void PrintBanner(platform::Platform& console) {
  console.EndLine();
  console.SetTextColor(platform::kColorWhite);
  console.Write("[Windows 95/98/ME/NT/2000]");
  console.SetTextColor(platform::kColorLightGrey);
  console.Write(" (console version)");
  console.EndLine();

  console.SetTextColor(platform::kColorWhite);
  WriteBoxLine(console, kFullBlock + std::string(kInnerWidth, kUpperHalfBlock) + kFullBlock);
  for (std::string_view text : kBoxTexts) {
    WriteBoxLine(console, kFullBlock + Padded(text) + kFullBlock);
  }
  console.Write(std::string(kInnerWidth + 2, kUpperHalfBlock));
  console.EndLine();

  console.SetTextColor(platform::kColorYellow);
  console.Write(" [esc] - cancel scan ");
  console.EndLine();
  console.EndLine();
  console.SetTextColor(platform::kColorLightGrey);
}

}  // namespace zorv::app
