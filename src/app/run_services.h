// The run services the base loader still calls (the report, the end of a
// run, run-time errors, forced deletion, InitRun in its tests), gathered
// from the headers that declare them. Goes once the loader reports through
// an interface of its own.
#pragma once

#include "app/file_outcome.h"
#include "app/report.h"
#include "app/run_end.h"
#include "app/run_scanner.h"
