#include "app/banner_and_usage.h"

#include <span>
#include <string>
#include <string_view>

#include "app/source_date.h"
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
void WriteBoxLine(platform::Console& console, const std::string& line) {
  console.SetBackgroundColor(platform::kColorRed);
  console.Write(line);
  console.SetBackgroundColor(platform::kColorBlack);
  console.EndLine();
}

// One line of the usage text; light grey unless it says otherwise.
struct UsageLine {
  std::string_view text;
  int color = platform::kColorLightGrey;
};

constexpr UsageLine kUsageLines[] = {
    {""},
    {"Usage: "},
    {"ZORVCL.EXE [Disk|Path|NetworkPatch|Filename] [/Options]", platform::kColorWhite},
    {"Disk: A: - Z: or *: for all hard drive "},
    {""},
    {"Options:"},
    {" /all    - scan all files"},
    {" /ext    - scan only executable files (exe, com, dll, e.t.c.) "},
    {" /e      - delete infected files "},
    {" /h[1,2] - heuristic level (1 - default, 2 - maximum \"paranoidal\")"},
    {" /o      - write OK messages "},
    {" /r      - save report "},
    {" /vl     - Generate Virus List"},
    {""},
};

// The start prompt that follows the usage text in a run without arguments.
constexpr UsageLine kPromptLines[] = {
    {"Press \"Enter\" to scan all drive(s), or press \"Esc\" to exit"},
    {""},
};

}  // namespace

void PrintBanner(platform::Console& console) {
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

namespace {

// Each line in its colour; light grey again after the last.
void WriteUsageLines(platform::Console& console, std::span<const UsageLine> lines) {
  for (const UsageLine& line : lines) {
    console.SetTextColor(line.color);
    console.Write(line.text);
    console.EndLine();
  }
  console.SetTextColor(platform::kColorLightGrey);
}

}  // namespace

void PrintUsage(platform::Console& console) { WriteUsageLines(console, kUsageLines); }

void PrintVersionLine(platform::Console& console) {
  console.Write("zorvcl " ZORV_VERSION " (source " ZORV_SOURCE_DATE ")");
  console.EndLine();
}

void ShowUsageAndPrompt(RunContext& run) {
  WriteUsageLines(run.platform.console(), kUsageLines);
  WriteUsageLines(run.platform.console(), kPromptLines);
  run.lastKey = run.platform.console().ReadKey();
}

}  // namespace zorv::app
