// The outcome of one file: its name on the progress line, the scan, the
// verdict line and report line, the counts, deletion on request, the OK
// line and, after a clean file, the cancel question.
#pragma once

#include <string>
#include <string_view>

#include "app/run_context.h"

namespace zorv::app {

// Handles the file `fullName` and returns its verdict text. Counts
// infections, suspicions and files that could not be examined; the walk
// counts the file itself. Ends the run with code 3 when the user confirms
// the cancel question.
std::string HandleFile(RunContext& run, std::string_view fullName);

}  // namespace zorv::app
