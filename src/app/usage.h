// The usage text and the start prompt of a run without arguments.
#pragma once

#include "app/run_context.h"

namespace zorv::app {

// Shows the usage text and the prompt, then reads one key into run.lastKey.
void ShowUsageAndPrompt(RunContext& run);

}  // namespace zorv::app
