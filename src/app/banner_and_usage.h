// The fixed texts of the console: the banner that opens every run, the
// usage text with the start prompt of a run without arguments, and the
// version line.
#pragma once

#include "app/run_context.h"
#include "platform/platform.h"

namespace zorv::app {

// The platform line, the banner box and the Esc hint.
void PrintBanner(platform::Console& console);

// The usage text without the start prompt, as "--help" shows it.
void PrintUsage(platform::Console& console);

// One line: the program, its version and the date of the sources it was
// built from, as "--version" shows it.
void PrintVersionLine(platform::Console& console);

// Shows the usage text and the prompt, then reads one key into run.lastKey.
void ShowUsageAndPrompt(RunContext& run);

}  // namespace zorv::app
