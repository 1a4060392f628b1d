// The option words of the command line.
#pragma once

#include <string>
#include <vector>

#include "app/run_context.h"

namespace zorv::app {

// Sets run.options from every argument after the program's own path. Each
// argument, the target included, is upper-cased (a to z only) and loses one
// leading "/" or "-"; the words are applied in ascending byte order, each
// once, so "EXT" wins over "ALL" wherever they stand. Unknown words are
// ignored.
void ParseOptions(RunContext& run, const std::vector<std::string>& arguments);

}  // namespace zorv::app
