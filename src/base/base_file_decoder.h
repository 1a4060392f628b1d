// Decoding of one base file into a plain file, with the progress dots of the
// loading line.
#pragma once

#include <string_view>

#include "app/run_context.h"

namespace zorv::base {

enum class BaseFileOutcome {
  kDecoded,
  // The stream ended far before its stated length: the base is damaged. The
  // target has been removed.
  kStreamTooShort,
};

// Decodes base file `sourceName` into `targetName`. An old entry of that
// name is removed first and the target is created afresh, exclusively and
// without following links, so nothing of that name can redirect the write.
// Compressed bytes are read and decoded bytes written in blocks of 4096; each
// read of the source writes "." to the console. Any open, create, read, write
// or close failure ends the run with a run-time I/O error, after removing the
// target.
BaseFileOutcome DecodeBaseFile(app::RunContext& run, std::string_view sourceName,
                               std::string_view targetName);

}  // namespace zorv::base
