// The run sequence: the course of one scan run, from the title to the exit
// code.
#pragma once

#include <functional>

#include "app/run_context.h"
#include "platform/platform.h"

namespace zorv::app {

// What a run needs besides the platform. The program plugs in the scan
// engine and LoadVirusBaseIntoRun; tests plug in doubles.
struct RunCollaborators {
  FileScanner& scanner;
  // Fills run.virusBase and leaves recordCount, updateText and updateTag.
  std::function<void(RunContext&)> loadBase;
};

// Empty base, zero counters and recordCount, default options.
void InitRun(RunContext& run);

// With "--help", "-h" or "--version" as the only argument, prints the usage
// text or the version line and exits with 0. Otherwise reads the arguments,
// opens the report on request, prints the banner, has the base loaded,
// checks the program's own file and scans what the command line names (all
// drives after a prompt when it names nothing). Ends the process through
// FinishRun: 0 after a named target or "*", 3 on cancel, 4 for a run without
// arguments, 25 for a damaged base.
[[noreturn]] void RunScanner(platform::Platform& platform, const RunCollaborators& with);

// The program's base loader: base::LoadVirusBase over the run's platform,
// with its virus list option, report and forced deletion. The run takes the
// records, their count and the update texts; a damaged base ends it with
// code 25 and an I/O failure with its run-time error, at the moment the
// loading stopped.
void LoadVirusBaseIntoRun(RunContext& run);

}  // namespace zorv::app
