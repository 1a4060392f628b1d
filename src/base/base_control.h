// The control file test that follows the loading of every base file:
// integrity of the main base file, the update texts, and the age warning.
#pragma once

#include <string>
#include <string_view>

#include "app/run_context.h"

namespace zorv::base {

// Where the age warning sends the user.
inline constexpr std::string_view kBaseUpdateAddress = "zorv.invalid";

// Reads "zorv.klb", compares its digest text with that of "zorv.avb", takes
// the update texts into `run` and warns (bell, text, 2-second pause) when the
// base is kMaxBaseAgeDays or more days old. A control file that cannot be
// opened or a digest that differs ends the run with code 25; a short control
// file or an I/O failure ends it with a run-time I/O error.
void CheckBaseControl(app::RunContext& run);

// The digest text of the whole file `name`, read in blocks of 4096 bytes with
// read-only access and no sharing. A failure to open, read or close ends the
// run with a run-time I/O error.
std::string DigestFileText(app::RunContext& run, std::string_view name);

}  // namespace zorv::base
