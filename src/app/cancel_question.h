// The question after Esc whether the scan is to be cancelled.
#pragma once

#include "app/run_context.h"

namespace zorv::app {

// Asks, reads the answer into run.lastKey and, on "Y" or "y", ends the run
// with code 3 after the aborted stamp. Any other answer clears the question;
// a key already waiting then stays in run.lastKey.
void AskCancel(RunContext& run);

}  // namespace zorv::app
