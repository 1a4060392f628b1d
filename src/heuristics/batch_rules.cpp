// Rules for batch files. Trojans (the first seven rows) format disks or
// remove the Windows or program folders; viruses copy or append the running
// batch file ("%0") elsewhere or unpack themselves from an ARJ archive.
// Trailing and leading blanks in the markers are part of them.
#include "heuristics/script_rules.h"

namespace zorv::heuristics {
namespace {

constexpr std::string_view kTrojan = "BAT.Trojan";
constexpr std::string_view kVirus = "BAT.Virus";
constexpr std::string_view kArjVirus = "BAT.Virus (ARJ implemented)";
constexpr auto kBoth = RuleLevels::kBoth;
constexpr bool kNotRem = true;
constexpr bool kAnyBlock = false;

constexpr ScriptRule kBatchRules[] = {
    {{"format ", "a:", "b:"}, kNotRem, kBoth, kTrojan},
    {{"echo y", "format "}, kAnyBlock, kBoth, kTrojan},
    {{"format", " c:", "autoexec"}, kAnyBlock, kBoth, kTrojan},
    {{"deltree", "progra~"}, kAnyBlock, kBoth, kTrojan},
    {{"deltree "}, kNotRem, RuleLevels::kLevel2Only, kTrojan},
    {{"deltree ", R"(windows\)"}, kNotRem, RuleLevels::kLevel1Only, kTrojan},
    {{"del ", "*.*", R"(\windows\)"}, kNotRem, kBoth, kTrojan},
    {{"type %0", ">"}, kAnyBlock, kBoth, kVirus},
    {{".bat+%0"}, kAnyBlock, kBoth, kVirus},
    {{"call %0"}, kAnyBlock, RuleLevels::kLevel2Only, kVirus},
    {{"in (*.bat)"}, kAnyBlock, kBoth, kVirus},
    {{"in ", "*.bat)"}, kAnyBlock, kBoth, kVirus},
    {{"in", "*.b*)"}, kAnyBlock, kBoth, kVirus},
    {{"in", "*.ba*)"}, kAnyBlock, kBoth, kVirus},
    {{"in", "*.e*)"}, kAnyBlock, kBoth, kVirus},
    {{"in", "*.c*)"}, kAnyBlock, kBoth, kVirus},
    {{"set ", "%0"}, kAnyBlock, kBoth, kVirus},
    {{"for ", "in (*.", "call %0"}, kAnyBlock, kBoth, kVirus},
    {{"copy", R"(\Startup)"}, kAnyBlock, kBoth, kVirus},
    {{"copy", "%0", ">"}, kAnyBlock, kBoth, kVirus},
    {{"copy ", "%0", R"(\%0)"}, kAnyBlock, kBoth, kVirus},
    {{"%0.bat+%0"}, kAnyBlock, kBoth, kVirus},
    {{"copy virus.bat"}, kAnyBlock, kBoth, kVirus},
    {{"virus.bat"}, kAnyBlock, kBoth, kVirus},
    {{"type ", ">", R"(c:\autoexec.bat)"}, kAnyBlock, kBoth, kVirus},
    {{"%0.bat"}, kAnyBlock, kBoth, kVirus},
    {{"%0=="}, kAnyBlock, kBoth, kVirus},
    {{"%0>>"}, kAnyBlock, kBoth, kVirus},
    {{"arj x %0"}, kAnyBlock, kBoth, kArjVirus},
};

}  // namespace

constinit const RuleTable BatchRules{kBatchRules};

}  // namespace zorv::heuristics
