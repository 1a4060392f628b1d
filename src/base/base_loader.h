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

// The folder of the base files and the temporary file: the current
// directory. Runs in one folder take turns at loading through its lock.
inline constexpr std::string_view kBaseFolder = ".";
// How long a run waits for another run of the folder to finish loading
// before it gives up with a run-time error of the lock: well above the
// loading of a base of several million records, even with a few runs
// queued before it.
inline constexpr int kBaseLockWaitMs = 60000;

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
//
// Other runs in the same folder use the same temporary file, so from before
// the first base file is decoded until after the last control check the
// loader holds the folder's lock (kBaseFolder). A run that holds it is
// waited for, up to kBaseLockWaitMs; a lock still held then is an I/O error
// of the operation "lock" on kBaseFolder (on POSIX "Runtime error 11 at
// lock ."), and the other run's temporary file stays untouched. An entry
// of the temporary file's name found under the lock is left from a run that
// ended without removing it; it is removed as an entry (a link is never
// followed). Each decoded file is read back through the handle that wrote
// it, never by reopening its name.
BaseLoadResult LoadVirusBase(platform::Platform& platform, const BaseLoadOptions& options,
                             BaseLoadServices& services);

}  // namespace zorv::base
