// Loading of every base file of the current directory into memory.
#pragma once

#include <string_view>

#include "app/run_context.h"

namespace zorv::base {

// Each base file is decoded into this file of the current directory, read
// back and deleted before the next one.
inline constexpr std::string_view kBaseTempFileName = "$zorv$.$$$";

// Finds every "*.avb" of the current directory, decodes each through the
// temporary file, counts and (with "VL") lists its records, appends them to
// run.virusBase and checks the control file after each. Leaves recordCount
// (-1 when no base file was found), updateText and updateTag in `run`. A
// damaged base ends the run through FinishRun with code 25; an I/O failure
// ends it with a run-time error. The temporary file is removed on every way
// out, also when the process is interrupted.
void LoadVirusBase(app::RunContext& run);

}  // namespace zorv::base
