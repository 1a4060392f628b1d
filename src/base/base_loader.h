// Loading of every base file of the current directory into memory.
#pragma once

#include <string_view>

#include "base/base_load_result.h"
#include "base/base_load_services.h"
#include "platform/platform.h"

namespace zorv::base {

// Each base file is decoded into this file of the current directory, read
// back and deleted before the next one.
inline constexpr std::string_view kBaseTempFileName = "$zorv$.$$$";

struct BaseLoadOptions {
  // "VL": every record's name on the console and through the report line,
  // with one empty line after each base file.
  bool virusList = false;
};

// Finds every "*.avb" of the current directory, decodes each through the
// temporary file, counts and (with the virus list) lists its records,
// appends them to the result's records and checks the control file after
// each. The count is -1 when no base file was found. Loading stops at the
// first damaged base or I/O failure and returns it, with nothing printed
// or written after it. The temporary file is removed on every way out (also
// when the process is interrupted), before a failure is returned.
BaseLoadResult LoadVirusBase(platform::Platform& platform, const BaseLoadOptions& options,
                             BaseLoadServices& services);

}  // namespace zorv::base
