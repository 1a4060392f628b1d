/*
 * Writes a fixed table of lines to the console, each in its own colour, then reads one key. The
 * key is only stored in run.lastKey; nothing here acts on it.
 */
#include "app/usage.h"

#include <string_view>

namespace zorv::app {
namespace {

struct UsageLine {
  std::string_view text;
  int color = platform::kColorLightGrey;
};

// A row without a colour takes the light grey default. An empty text still gives a blank line,
// because EndLine follows each row.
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
    {"Press \"Enter\" to scan all drive(s), or press \"Esc\" to exit"},
    {""},
};

}  // namespace

void ShowUsageAndPrompt(RunContext& run) {
  platform::Platform& console = run.platform;
  for (const UsageLine& line : kUsageLines) {
    console.SetTextColor(line.color);
    console.Write(line.text);
    console.EndLine();
  }
  // Leaves the console light grey for later output, whatever colour the last row has.
  console.SetTextColor(platform::kColorLightGrey);
  run.lastKey = console.ReadKey();
}

}  // namespace zorv::app
