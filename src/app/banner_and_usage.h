// The fixed texts of the console: the banner that opens every run, and the
// usage text with the start prompt of a run without arguments.
#pragma once

#include "app/run_context.h"
#include "platform/platform.h"

namespace zorv::app {

// The platform line, the banner box and the Esc hint.
void PrintBanner(platform::Platform& console);

// Shows the usage text and the prompt, then reads one key into run.lastKey.
void ShowUsageAndPrompt(RunContext& run);

}  // namespace zorv::app
