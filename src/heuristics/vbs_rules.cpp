// Rules for Visual Basic Script worms and viruses: mailing to the address
// book, copying into system or start-up folders, autostart registry entries,
// a changed browser start page. Markers are stored exactly as they appear in
// such scripts; a backslash is a plain character.
#include "heuristics/script_rules.h"

namespace zorv::heuristics {
namespace {

constexpr std::string_view kWorm = "I-Worm.VBS.Virus";
constexpr std::string_view kVirus = "VBS.Virus";
constexpr auto kBoth = RuleLevels::kBoth;

constexpr ScriptRule kVbsRules[] = {
    {{"regcreate", R"(Explorer\Main\Start Page)"}, false, kBoth, kWorm},
    {{".Attachments.Add("}, false, kBoth, kWorm},
    {{".GetSpecialFolder(SystemFolder)", "Set"}, false, kBoth, kVirus},
    {{".CopyFile", ".ScriptFullName"}, false, kBoth, kVirus},
    {{".OpenTextFile", ".ScriptFullName"}, false, kBoth, kVirus},
    {{".Copy", ".vbs"}, false, RuleLevels::kLevel2Only, kVirus},
    {{"Options.VirusProtection"}, false, kBoth, kVirus},
    {{".RegWrite", R"(\SOFTWARE\Microsoft\Windows\CurrentVersion\Run)"}, false, kBoth, kVirus},
    {{"%windir%", ".vbs"}, false, kBoth, kVirus},
    {{"in", "*.vbs"}, false, kBoth, kVirus},
    {{"regcreate", R"(CurrentVersion\Run\)"}, false, kBoth, kVirus},
    {{".RegWrite", "-^CurrentVersion^-^Run^-"}, false, kBoth, kVirus},
    {{R"(\WINDOWS\START MENU\PROGRAMS\STARTUP\)"}, false, kBoth, kVirus},
    {{".AddressEntries.Count"}, false, kBoth, kVirus},
    {{R"(.txt.vbs")"}, false, kBoth, kVirus},
    {{R"(.txt.shs")"}, false, kBoth, kVirus},
    {{"Attachments.Add", ".vbs"}, false, kBoth, kVirus},
    {{R"("htm")", ".CopyFile"}, false, kBoth, kVirus},
    {{"opentextfile", "autoexec.bat"}, false, kBoth, kVirus},
    {{".application.filesearch", R"(:\")"}, false, kBoth, kVirus},
    {{R"("file:\\\")", ".GetParentFolder"}, false, kBoth, kVirus},
    {{R"(.RegWrite "HKEY_LOCAL_MACHINE)"}, false, kBoth, kVirus},
    {{"wsShell.RegWr"}, false, kBoth, kVirus},
    {{"SpecialFolder", "MyDoc"}, false, kBoth, kVirus},
};

}  // namespace

constinit const RuleTable VbsRules{kVbsRules};

}  // namespace zorv::heuristics
