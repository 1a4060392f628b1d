// Rules for mIRC script worms: a DCC send together with a script, an
// initialisation file, the Windows folder or a path on drive C:.
#include "heuristics/script_rules.h"

namespace zorv::heuristics {
namespace {

constexpr std::string_view kWorm = "mIRC.Worm";
constexpr auto kBoth = RuleLevels::kBoth;

constexpr ScriptRule kMircRules[] = {
    {{"dcc", "send", ".ini"}, false, kBoth, kWorm},
    {{"dcc", "send", "$script"}, false, kBoth, kWorm},
    {{"dcc", "send", "script.ini"}, false, kBoth, kWorm},
    {{"dcc", "send", R"(\windows\)"}, false, kBoth, kWorm},
    {{"dcc", "send", R"(c:\)"}, false, kBoth, kWorm},
};

}  // namespace

constinit const RuleTable MircRules{kMircRules};

}  // namespace zorv::heuristics
